#version 420
// The flare's colours along the width: below 70 % of the height a blend from
// the secondary colour (left) to the primary (right), above 80 % a hue strip
// that dims the hues outside the two colours' range.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "hue.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    vec4 flarePrimaryColor;
    vec4 flareSecondaryColor;
    uint interpolateDirectly;
    float flareInterpolationBias;
};

layout(location = 0) out vec4 fragmentColor;

// The palette's own HSV form: its hue maps a full turn to 360 / 255 / 1.42,
// a little short of 1.
vec3 paletteHsv(vec3 color)
{
    float largest = max(color.r, max(color.g, color.b));
    float smallest = min(color.r, min(color.g, color.b));
    float range = largest - smallest;
    float hue = 0.0;
    // A grey has no hue; it takes the straight blend below anyway.
    if (range > 0.0) {
        if (largest == color.r)
            hue = (color.g - color.b) / range;
        else if (largest == color.g)
            hue = 2.0 + (color.b - color.r) / range;
        else
            hue = 4.0 + (color.r - color.g) / range;
    }
    hue *= 60.0;
    if (hue < 0.0)
        hue += 360.0;
    float saturation = largest < 0.00001 ? 0.0 : range / largest;
    return vec3(hue / 255.0 / 1.42, saturation, largest);
}

void main()
{
    float pos = pow(passUV.x, 1.0 + flareInterpolationBias);
    vec3 primaryHsv = paletteHsv(flarePrimaryColor.rgb);
    vec3 secondaryHsv = paletteHsv(flareSecondaryColor.rgb);

    bool direct;
    if (primaryHsv.y == 0.0 || primaryHsv.z == 0.0)
        direct = true;
    else if (secondaryHsv.y == 0.0 || secondaryHsv.z == 0.0)
        direct = true;
    else
        direct = interpolateDirectly != 0u;

    vec3 color = vec3(0.0);
    if (passUV.y < 0.7) {
        if (direct)
            color = mix(flareSecondaryColor.rgb, flarePrimaryColor.rgb, pos);
        else
            color = hsvToRgb(mix(secondaryHsv, primaryHsv, pos));
    }
    if (!direct && passUV.y > 0.8) {
        float lower = min(primaryHsv.x, secondaryHsv.x);
        float upper = max(primaryHsv.x, secondaryHsv.x);
        float h = 1.0 - passUV.x;
        color = hsvToRgb(vec3(h, 1.0, 1.0));
        if (h > upper || h < lower)
            color *= 0.5;
    }
    fragmentColor = keepFinite(vec4(color, 1.0));
}
