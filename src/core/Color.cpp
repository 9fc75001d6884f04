/*
 * Colour arithmetic. withSaturationLightness converts RGB to HSL, keeps the hue, replaces
 * saturation and lightness, and converts back through hueToRgb. The shade functions apply fixed
 * pairs of these to a copy, and alpha is never touched. Also maps the aspect-ratio and precision
 * enums to numbers.
 */
#include "core/Color.h"

#include "core/Messages.h"

#include <algorithm>

bool Color::operator==(const Color& other) const
{
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
}

// One channel of HSL to RGB: t is the hue offset, wrapped once into 0..1, and p and q are the
// lightness bounds. For example, p=0.2, q=0.8, t=0.1 gives 0.2+0.6*6*0.1=0.56.
float hueToRgb(float p, float q, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (static_cast<double>(t) < 1.0 / 6.0)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (static_cast<double>(t) < 2.0 / 3.0)
        return static_cast<float>(p + (q - p) * (2.0 / 3.0 - t) * 6.0);
    return p;
}

void Color::withSaturationLightness(float saturation, float lightness)
{
    float maximum = std::max({red, green, blue});
    float minimum = std::min({red, green, blue});
    float hue = 0.0f;
    // Grey input keeps hue 0 and skips the division by a zero d.
    if (maximum != minimum) {
        float d = maximum - minimum;
        if (maximum == red)
            hue = (green - blue) / d + (green < blue ? 6.0f : 0.0f);
        else if (maximum == green)
            hue = (blue - red) / d + 2.0f;
        else
            hue = (red - green) / d + 4.0f;
        hue /= 6.0f;
    }
    float s = std::clamp(saturation, 0.0f, 1.0f);
    float l = std::clamp(lightness, 0.0f, 1.0f);
    if (s == 0.0f) {
        red = green = blue = l;
        return;
    }
    // For example, mediumShade's l=0.52 and s=0.65 give q=0.52+0.65-0.338=0.832 and
    // p=1.04-0.832=0.208.
    float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    float p = 2.0f * l - q;
    red = hueToRgb(p, q, static_cast<float>(hue + 1.0 / 3.0));
    green = hueToRgb(p, q, hue);
    blue = hueToRgb(p, q, static_cast<float>(hue - 1.0 / 3.0));
}

namespace {
Color shaded(Color color, float saturation, float lightness)
{
    color.withSaturationLightness(saturation, lightness);
    return color;
}
} // namespace

Color Color::mediumShade() const { return shaded(*this, 0.65f, 0.52f); }
Color Color::darkShade() const { return shaded(*this, 0.65f, 0.33f); }
Color Color::lightShade() const { return shaded(*this, 0.9f, 0.7f); }
Color Color::darkestShade() const { return shaded(*this, 0.8f, 0.11f); }

float aspectRatioToFloat(DisplayImageAspectRatio ratio)
{
    switch (ratio) {
    case Fullscreen: return 4.0f / 3.0f;
    case Widescreen: return 16.0f / 9.0f;
    case UltraWidescreen: return 7.0f / 3.0f;
    }
    // Reached only for a value outside the three enumerators; it logs an error and falls back to
    // 16:9.
    sendMessage(Error, "Aspect Ratio to float", "invalid aspect ratio given.");
    return 16.0f / 9.0f;
}

float precisionToFactor(PrecisionType precision)
{
    switch (precision) {
    case Minimum: return 0.125f;
    case Quarter: return 0.25f;
    case Half: return 0.5f;
    case Full: return 1.0f;
    }
    return 0.0f;
}
