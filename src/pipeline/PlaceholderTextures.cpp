#include "pipeline/PlaceholderTextures.h"

#include "gpu/TextureVK.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Coverage of a shape over each pixel, from 4 x 4 samples, as white with that
// alpha: the icons are white pictures on a transparent background.
using Shape = std::function<bool(float x, float y)>;

std::vector<uint8_t> rasterise(uint32_t size, const Shape& inside)
{
    constexpr int samples = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
    for (uint32_t row = 0; row < size; ++row) {
        for (uint32_t column = 0; column < size; ++column) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    float x = static_cast<float>(column) + (static_cast<float>(sx) + 0.5f) / samples;
                    float y = static_cast<float>(row) + (static_cast<float>(sy) + 0.5f) / samples;
                    hits += inside(x, y) ? 1 : 0;
                }
            }
            uint8_t* pixel = &pixels[(static_cast<size_t>(row) * size + column) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<uint8_t>(std::lround(255.0 * hits / (samples * samples)));
        }
    }
    return pixels;
}

float distance(float x0, float y0, float x1, float y1)
{
    return std::hypot(x1 - x0, y1 - y0);
}

float distanceToSegment(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return distance(x, y, ax + t * dx, ay + t * dy);
}

// A question mark drawn in a 128 x 128 square: an arc open towards the lower
// left, a stem below its end and a dot.
bool questionMark(float x, float y)
{
    constexpr float cx = 64.0f, cy = 42.0f, radius = 22.0f, halfStroke = 7.0f;
    const float angle = std::atan2(y - cy, x - cx);
    float arcDistance;
    if (angle <= std::numbers::pi_v<float> / 2.0f && angle >= -std::numbers::pi_v<float>)
        arcDistance = std::fabs(distance(x, y, cx, cy) - radius);
    else
        arcDistance = std::min(distance(x, y, cx - radius, cy), distance(x, y, cx, cy + radius));
    const float stemDistance = distanceToSegment(x, y, cx, cy + radius, cx, 84.0f);
    const bool dot = distance(x, y, cx, 104.0f) <= 9.0f;
    return std::min(arcDistance, stemDistance) <= halfStroke || dot;
}

// A ghost figure in a 256 x 256 square: a round head, a body with a wavy hem
// and two eyes left open.
bool ghostFigure(float x, float y)
{
    constexpr float cx = 128.0f, headY = 104.0f, radius = 72.0f;
    for (float eyeX : {100.0f, 156.0f}) {
        if (distance(x, y, eyeX, 106.0f) <= 13.0f)
            return false;
    }
    if (y <= headY)
        return distance(x, y, cx, headY) <= radius;
    if (std::fabs(x - cx) > radius)
        return false;
    // Three scallops along the hem.
    const float phase = (x - (cx - radius)) / (2.0f * radius) * 3.0f * 2.0f * std::numbers::pi_v<float>;
    const float hem = 196.0f + 14.0f * std::cos(phase);
    return y <= hem;
}

std::shared_ptr<TextureVK> makeIcon(uint32_t size, const Shape& shape, const char* tag)
{
    std::shared_ptr<TextureVK> texture = makeTexture(size, size, true, VK_FORMAT_R8G8B8A8_UNORM);
    std::vector<uint8_t> pixels = rasterise(size, shape);
    texture->setData8Bit(pixels.data(), pixels.size());
    texture->setTag(tag);
    return texture;
}

} // namespace

PlaceholderTextures::PlaceholderTextures()
    : missingIcon(makeIcon(128, questionMark, "Interface Element - Missing")),
      noGhostImage(makeIcon(256, ghostFigure, "Interface Element - No Ghost"))
{
}

PlaceholderTextures& getPlaceholderTextures()
{
    static auto& textures = *new PlaceholderTextures;
    return textures;
}
