/*
 * Builds eight plain backdrop images, each from a small per-pixel shading function run by
 * shadedBackground with its own fixed seed, and lists them with their output file names in
 * guiBackgroundRecipes. A recipe's make function takes any width and height, since every shader
 * works from the normalised position or from cell sizes derived from the height.
 */
#include "GuiBackgrounds.h"

#include <algorithm>
#include <cmath>

#include "Random.h"

namespace {

// A linear RGB triple with no alpha, returned by every shader.
struct Tone {
    float r, g, b;
};

// Per-channel linear interpolation: t = 0 gives a, t = 1 gives b, and t is not clamped.
Tone mix(Tone a, Tone b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Fills the image from a function of the normalised position; a faint
// dither keeps smooth gradients from banding in 8 bits.
template <typename Shade>
Image shadedBackground(int width, int height, int seed, Shade shade, bool dithered = true)
{
    Image image(width, height, 3);
    Random random(static_cast<uint64_t>(seed));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel centres are passed as u and v, so for width 4 the columns get 0.125, 0.375,
            // 0.625 and 0.875; the integer coordinates serve the pattern shaders.
            Tone t = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(width), (static_cast<float>(y) + 0.5f) / static_cast<float>(height), x, y);
            // The dither is at most half an 8-bit step either way and nothing here clamps the
            // result.
            float dither = dithered ? (random.uniform() - 0.5f) / 255.0f : 0.0f;
            image.at(x, y, 0) = t.r + dither;
            image.at(x, y, 1) = t.g + dither;
            image.at(x, y, 2) = t.b + dither;
        }
    return image;
}

// Scales brightness from 1 at the centre down to 1 − strength at the corners, where dx² + dy² =
// 0.5 and the doubled value reaches exactly 1; the midpoint of an edge gets 1 − strength / 2.
float vignette(float u, float v, float strength)
{
    float dx = u - 0.5f;
    float dy = v - 0.5f;
    return 1.0f - strength * std::min(1.0f, (dx * dx + dy * dy) * 2.0f);
}

Image charcoal(int width, int height)
{
    return shadedBackground(width, height, 601, [](float u, float v, int, int) {
        Tone t = mix({0.105f, 0.108f, 0.118f}, {0.055f, 0.056f, 0.062f}, v);
        float s = vignette(u, v, 0.35f);
        return Tone{t.r * s, t.g * s, t.b * s};
    });
}

Image checkerboard(int width, int height)
{
    // Cells are at least 8 pixels; a height of 1080 gives 60-pixel cells.
    int cell = std::max(8, height / 18);
    return shadedBackground(width, height, 602, [cell](float, float, int x, int y) {
        bool light = ((x / cell) + (y / cell)) % 2 == 0;
        float v = light ? 0.24f : 0.17f;
        return Tone{v, v, v};
    }, false);
}

Image black(int width, int height)
{
    return shadedBackground(width, height, 603, [](float, float, int, int) { return Tone{0.0f, 0.0f, 0.0f}; }, false);
}

Image grid(int width, int height)
{
    // A height of 1080 gives minor lines every 45 pixels and major lines every 225; major lines
    // are tested first, so where both fall they take the stronger tone.
    int minor = std::max(8, height / 24);
    int major = minor * 5;
    return shadedBackground(width, height, 604, [minor, major](float u, float v, int x, int y) {
        Tone base = mix({0.07f, 0.08f, 0.1f}, {0.05f, 0.055f, 0.07f}, v);
        float s = vignette(u, v, 0.25f);
        float line = 0.0f;
        if (x % major == 0 || y % major == 0)
            line = 0.06f;
        else if (x % minor == 0 || y % minor == 0)
            line = 0.025f;
        // Lines get 1.2 times more blue, tinting them cool.
        return Tone{(base.r + line) * s, (base.g + line) * s, (base.b + line * 1.2f) * s};
    }, false);
}

Image slate(int width, int height)
{
    return shadedBackground(width, height, 605, [](float u, float v, int, int) {
        // Stretching dx makes the lit patch wider than tall, centred a little above the middle; t
        // reaches 1 at a distance of about 0.77.
        float dx = (u - 0.5f) * 1.6f;
        float dy = v - 0.45f;
        float t = std::min(1.0f, std::sqrt(dx * dx + dy * dy) * 1.3f);
        return mix({0.16f, 0.19f, 0.24f}, {0.05f, 0.06f, 0.085f}, t);
    });
}

Image neutralGrey(int width, int height)
{
    return shadedBackground(width, height, 606, [](float, float, int, int) { return Tone{0.46f, 0.46f, 0.46f}; }, false);
}

Image dusk(int width, int height)
{
    return shadedBackground(width, height, 607, [](float u, float v, int, int) {
        // A diagonal blend from purple at the top left to dark blue at the bottom right; the
        // weights sum to 1, so t spans the whole range.
        float t = std::clamp(u * 0.45f + v * 0.55f, 0.0f, 1.0f);
        return mix({0.17f, 0.08f, 0.3f}, {0.04f, 0.05f, 0.12f}, t);
    });
}

Image paper(int width, int height)
{
    return shadedBackground(width, height, 608, [](float u, float v, int, int) {
        Tone t = mix({0.86f, 0.86f, 0.87f}, {0.7f, 0.71f, 0.73f}, v);
        float s = vignette(u, v, 0.12f);
        return Tone{t.r * s, t.g * s, t.b * s};
    });
}

} // namespace

std::vector<GuiBackgroundRecipe> guiBackgroundRecipes()
{
    return {
        // Smooth gradients as JPEG, sharp-edged patterns and flat tones as PNG.
        {"background01_charcoal.jpg", charcoal},
        {"background02_checkerboard.png", checkerboard},
        {"background03_black.png", black},
        {"background04_grid.png", grid},
        {"background05_slate.jpg", slate},
        {"background06_grey.png", neutralGrey},
        {"background07_dusk.jpg", dusk},
        {"background08_light.jpg", paper},
    };
}
