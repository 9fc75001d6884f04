/*
 * Loads a TrueType font file into memory with stb_truetype and turns lines of text into filled
 * outlines. Sizes are given as cap heights: the constructor measures the top of the capital H in
 * font units, and every method multiplies font units by capHeight over that measure. penPosition
 * sums advances, kerning and tracking up to a letter, and width, centredText and text all build on
 * it. The bytes vector must outlive info, since stb_truetype reads the font from that buffer.
 */
#include "Lettering.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_truetype.h>

#include "Shapes.h"

Font::Font(const std::filesystem::path& file) : info(new stbtt_fontinfo{})
{
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty() || !stbtt_InitFont(info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
        // The destructor does not run when a constructor throws, so info is released here.
        delete info;
        throw std::runtime_error("cannot read the font " + file.string());
    }
    int x0, y0, x1, y1;
    if (!stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1))
        throw std::runtime_error("the font " + file.string() + " has no capital H");
    // With an H top of 1400 units and capHeight 96, the scale becomes 96 / 1400, about 0.069.
    capUnits = static_cast<float>(y1);
}

Font::~Font()
{
    delete info;
}

float Font::scaleFor(float capHeight) const
{
    return capHeight / capUnits;
}

float Font::penPosition(std::u32string_view line, size_t index, float capHeight, float tracking) const
{
    const float scale = scaleFor(capHeight);
    float x = 0.0f;
    for (size_t i = 0; i < index && i < line.size(); ++i) {
        int advance, bearing;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(line[i]), &advance, &bearing);
        x += static_cast<float>(advance) * scale;
        // Kerning and tracking apply only between two letters, never after the last one.
        if (i + 1 < line.size())
            x += static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(line[i]),
                                                                   static_cast<int>(line[i + 1]))) *
                     scale +
                 tracking * capHeight;
    }
    return x;
}

float Font::width(std::u32string_view line, float capHeight, float tracking) const
{
    if (line.empty())
        return 0.0f;
    // Up to the last letter, plus its own advance.
    int advance, bearing;
    stbtt_GetCodepointHMetrics(info, static_cast<int>(line.back()), &advance, &bearing);
    // This equals penPosition at index line.size(), so a line's width carries no trailing
    // tracking.
    return penPosition(line, line.size() - 1, capHeight, tracking) + static_cast<float>(advance) * scaleFor(capHeight);
}

Font::Box Font::letterBox(char32_t letter, float capHeight) const
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBox(info, static_cast<int>(letter), &x0, &y0, &x1, &y1);
    const float scale = scaleFor(capHeight);
    return {static_cast<float>(x0) * scale, static_cast<float>(y0) * scale, static_cast<float>(x1) * scale,
            static_cast<float>(y1) * scale};
}

Outline Font::text(std::u32string_view line, Point origin, float capHeight, float tracking) const
{
    const float scale = scaleFor(capHeight);
    Outline outline;
    for (size_t i = 0; i < line.size(); ++i) {
        const float penX = origin.x + penPosition(line, i, capHeight, tracking);
        stbtt_vertex* vertices = nullptr;
        int count = stbtt_GetCodepointShape(info, static_cast<int>(line[i]), &vertices);
        // Font y grows upward and output y grows downward, so y is subtracted from the baseline.
        auto at = [&](float x, float y) { return Point{penX + x * scale, origin.y - y * scale}; };
        Contour contour;
        Point last{0.0f, 0.0f};
        for (int v = 0; v < count; ++v) {
            const stbtt_vertex& vertex = vertices[v];
            Point to = at(vertex.x, vertex.y);
            switch (vertex.type) {
            case STBTT_vmove:
                // A contour with fewer than three points encloses no area and is dropped.
                if (contour.size() > 2)
                    outline.push_back(contour);
                contour = {to};
                break;
            case STBTT_vline:
                contour.push_back(to);
                break;
            case STBTT_vcurve: {
                Contour curve = quadratic(last, at(vertex.cx, vertex.cy), to);
                // The curve's first point equals the previous end point, which is already in the
                // contour.
                contour.insert(contour.end(), curve.begin() + 1, curve.end());
                break;
            }
            case STBTT_vcubic: {
                Contour curve = cubic(last, at(vertex.cx, vertex.cy), at(vertex.cx1, vertex.cy1), to);
                contour.insert(contour.end(), curve.begin() + 1, curve.end());
                break;
            }
            default:
                break;
            }
            // Curves start from the previous vertex, so its point is kept.
            last = to;
        }
        if (contour.size() > 2)
            outline.push_back(contour);
        stbtt_FreeShape(info, vertices);
    }
    return outline;
}

Outline Font::centredText(std::u32string_view line, Point centre, float capHeight, float tracking) const
{
    const float w = width(line, capHeight, tracking);
    // Putting the baseline half a cap height below the centre makes the capitals span the centre
    // evenly.
    return text(line, {centre.x - w * 0.5f, centre.y + capHeight * 0.5f}, capHeight, tracking);
}
