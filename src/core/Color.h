/*
 * Colour as four floats, with alpha opaque by default. The shade methods return adjusted copies
 * with fixed saturation and lightness, while withSaturationLightness changes the colour in place.
 */
#pragma once
// The colour value of the whole system, and two small enum conversions.

#include "core/Enumerations.h"

#include <glm/vec4.hpp>

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : red(red), green(green), blue(blue), alpha(alpha) {}

    // Exact float comparison of all four channels.
    bool operator==(const Color& other) const;
    glm::vec4 toVec4() const { return {red, green, blue, alpha}; }
    void withSaturationLightness(float saturation, float lightness);
    Color mediumShade() const;
    Color darkShade() const;
    Color lightShade() const;
    Color darkestShade() const;
};

float hueToRgb(float p, float q, float t);
float aspectRatioToFloat(DisplayImageAspectRatio ratio);
float precisionToFactor(PrecisionType precision);
