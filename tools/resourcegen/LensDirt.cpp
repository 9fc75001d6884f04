#include "LensDirt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Painter.h"
#include "Random.h"
#include "SmudgeTextures.h"

namespace {

constexpr float pi = 3.14159265f;

// Adds a sprite centred at (cx, cy), `size` pixels across, turned by angle
// and mirrored when asked.
void stamp(Image& target, const Image& sprite, float cx, float cy, float size, float angle, bool mirror, float brightness)
{
    float half = size * 0.75f;
    float ca = std::cos(angle);
    float sa = std::sin(angle);
    float toSprite = static_cast<float>(sprite.width()) / size;
    for (int y = std::max(0, static_cast<int>(cy - half)); y < std::min(target.height(), static_cast<int>(cy + half) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(cx - half)); x < std::min(target.width(), static_cast<int>(cx + half) + 1); ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx;
            float dy = static_cast<float>(y) + 0.5f - cy;
            float u = (dx * ca + dy * sa) * (mirror ? -1.0f : 1.0f);
            float v = -dx * sa + dy * ca;
            float value = sprite.sample(u * toSprite + static_cast<float>(sprite.width()) * 0.5f,
                                        v * toSprite + static_cast<float>(sprite.height()) * 0.5f, 0);
            if (value <= 0.0f)
                continue;
            for (int c = 0; c < target.channels(); ++c)
                target.at(x, y, c) += value * brightness;
        }
}

} // namespace

Image makeLensDirt(int width, int height)
{
    Random random(5001);
    std::vector<Image> sprites;
    for (const SmudgeRecipe& recipe : smudgeRecipes())
        sprites.push_back(recipe.make(256));
    // Which sprites serve as smudges, how often (grease and water marks are
    // the common kind, splashes the rare one), and which one is dust.
    const std::vector<size_t> smudges{0, 0, 0, 1, 1, 2, 2, 3, 3, 5, 6, 6, 7};
    const size_t speck = 4;

    Image dirt(width, height, 3);
    float k = static_cast<float>(width) / 1920.0f;
    for (int i = 0; i < 26; ++i) {
        size_t which = smudges[static_cast<size_t>(random.integer(0, static_cast<int>(smudges.size()) - 1))];
        stamp(dirt, sprites[which], random.uniform(0.0f, static_cast<float>(width)), random.uniform(0.0f, static_cast<float>(height)),
              random.uniform(140.0f, 520.0f) * k, random.uniform(0.0f, 2.0f * pi), random.chance(0.5f), random.uniform(0.12f, 0.32f));
    }
    for (int i = 0; i < 380; ++i)
        stamp(dirt, sprites[speck], random.uniform(0.0f, static_cast<float>(width)), random.uniform(0.0f, static_cast<float>(height)),
              std::clamp(random.logNormal(12.0f, 0.45f), 5.0f, 40.0f) * k, random.uniform(0.0f, 2.0f * pi), random.chance(0.5f),
              random.uniform(0.25f, 0.8f));
    Painter painter(dirt);
    for (int i = 0; i < 200; ++i)
        painter.disc(random.uniform(0.0f, static_cast<float>(width)), random.uniform(0.0f, static_cast<float>(height)),
                     random.uniform(0.6f, 1.8f) * k, 1.0f, grey(random.uniform(0.2f, 0.6f)), Blend::Add);
    for (float& v : dirt.data())
        v = std::min(v, 1.0f);
    return dirt;
}

Image makeDefocusedLensDirt(const Image& dirt)
{
    // Blur at a quarter of the size, as an out-of-focus lens would: every
    // point becomes a disc, a little brighter at its rim.
    Image small = dirt.resized(dirt.width() / 4, dirt.height() / 4);
    int radius = std::max(3, small.width() / 44);
    std::vector<float> kernel;
    std::vector<int> offsetX, offsetY;
    float total = 0.0f;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
            float r = std::hypot(static_cast<float>(x), static_cast<float>(y)) / static_cast<float>(radius);
            float inside = std::clamp((1.0f - r) * static_cast<float>(radius), 0.0f, 1.0f);
            if (inside <= 0.0f)
                continue;
            float weight = inside * (1.0f + 0.6f * std::clamp((r - 0.7f) / 0.3f, 0.0f, 1.0f));
            kernel.push_back(weight);
            offsetX.push_back(x);
            offsetY.push_back(y);
            total += weight;
        }
    Image blurred(small.width(), small.height(), 3);
    // A slight colour fringe: red spread a little wider than blue.
    const float dispersion[3] = {1.012f, 1.0f, 0.988f};
    float cx = static_cast<float>(small.width()) * 0.5f;
    float cy = static_cast<float>(small.height()) * 0.5f;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                float sx = cx + (static_cast<float>(x) + 0.5f - cx) / dispersion[c];
                float sy = cy + (static_cast<float>(y) + 0.5f - cy) / dispersion[c];
                int ix = static_cast<int>(sx);
                int iy = static_cast<int>(sy);
                float sum = 0.0f;
                for (size_t i = 0; i < kernel.size(); ++i) {
                    int px = ix + offsetX[i];
                    int py = iy + offsetY[i];
                    if (small.contains(px, py))
                        sum += kernel[i] * small.at(px, py, c);
                }
                blurred.at(x, y, c) = sum / total;
            }
    // Out of focus, a speck of dust spreads its light over the whole disc;
    // a softer response keeps those faint discs visible beside the smudges.
    float peak = 0.0f;
    for (float& v : blurred.data()) {
        v = std::pow(v, 0.65f);
        peak = std::max(peak, v);
    }
    Image result = blurred.resized(dirt.width(), dirt.height());
    // Lit by warm light, bright enough to read but not clipped.
    const float tint[3] = {1.0f, 0.95f, 0.88f};
    float gain = peak > 0.0f ? 0.85f / peak : 1.0f;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            for (int c = 0; c < 3; ++c)
                result.at(x, y, c) = std::min(result.at(x, y, c) * gain * tint[c], 1.0f);
    return result;
}
