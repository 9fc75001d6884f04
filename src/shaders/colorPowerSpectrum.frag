#version 420
// Diffraction colouring: copies of the spectrum shrunk about the centre,
// each tinted from the palette towards (and past) the primary colour.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    vec4 flarePrimaryColor;
    float iterations;
    float colorAmount;
};
layout(binding = 2) uniform sampler2D textureSampler;
layout(binding = 3) uniform sampler2D colorPalette;

layout(location = 0) out vec4 fragmentColor;

// The copy count comes from a project setting; a bound keeps an absurd value
// from stalling the device.
const float maxSpectrumCopies = 1024.0;

bool outside(vec2 p)
{
    return any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0)));
}

void main()
{
    vec2 c = passUV - vec2(0.5);
    float n = min(iterations, maxSpectrumCopies);
    // A single copy has no spread to divide.
    float spread = n > 1.0 ? n - 1.0 : 1.0;
    vec3 sum = vec3(0.0);
    for (float i = 0.0; i < n; i += 1.0) {
        float f = 2.0 * i / spread;
        float scale = 1.0 + f * colorAmount * 2.0;
        float t = i / n;
        vec2 p = c * scale + vec2(0.5);
        // The first copy (scale 1) covers the square, and the scale only
        // moves away from zero once past it: a copy outside is followed by
        // copies outside, which add nothing.
        if (outside(p))
            break;
        vec3 color = texture(textureSampler, p).rgb;
        vec3 secondary = color * texture(colorPalette, vec2(t, 0.05)).rgb;
        vec3 primary = color * flarePrimaryColor.rgb;
        sum += mix(secondary, primary, 2.0 * t);
    }
    vec3 result = n > 0.0 ? sum / (n / 2.0) : vec3(0.0);
    fragmentColor = keepFinite(vec4(result, 1.0));
}
