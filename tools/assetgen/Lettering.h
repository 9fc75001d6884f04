#pragma once
// Text as filled outlines, read from a TrueType font with stb_truetype, so
// letters are drawn by the same painter as every other shape (and can be
// outlined or cut out like them).
#include <filesystem>
#include <string_view>
#include <vector>

#include "Canvas.h"

struct stbtt_fontinfo;

class Font {
public:
    explicit Font(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Outline of a line of text whose capital letters are `capHeight` units
    // tall, the baseline's left end at `origin`; `tracking` widens the
    // letter spacing by that fraction of the cap height.
    Outline text(std::u32string_view line, Point origin, float capHeight, float tracking = 0.0f) const;
    float width(std::u32string_view line, float capHeight, float tracking = 0.0f) const;
    // The same, centred on x and with the caps centred on y.
    Outline centredText(std::u32string_view line, Point centre, float capHeight, float tracking = 0.0f) const;
    // Where the pen stands before the letter at `index`, from the line's start.
    float penPosition(std::u32string_view line, size_t index, float capHeight, float tracking = 0.0f) const;
    // The box of one letter, in units from the pen on the baseline (y up).
    struct Box {
        float x0, y0, x1, y1;
    };
    Box letterBox(char32_t letter, float capHeight) const;

private:
    float scaleFor(float capHeight) const;

    std::vector<unsigned char> bytes;
    stbtt_fontinfo* info;
    float capUnits = 0.0f;
};
