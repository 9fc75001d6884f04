#version 420
// The finished image: glow, the lens dirt lit by the glow and the ghosts,
// mapped into the displayable range by a rational curve and, when asked,
// screened over the background.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float lensDirtBrightness;
    float ghostBrightness;
    float aces_a;
    float aces_b;
    float aces_c;
    float aces_d;
    float aces_e;
    uint useGhosts;
    uint combineWithBackground;
};
layout(binding = 2) uniform sampler2D glowingTexture;
layout(binding = 3) uniform sampler2D dirtTexture;
layout(binding = 4) uniform sampler2D ghostsTexture;
layout(binding = 5) uniform sampler2D background_2;

layout(location = 0) out vec4 fragmentColor;

// x (a x + b) / (x (c x + d) + e), clamped to [0, 1]. Negative light counts
// as none, and where the denominator is not positive (a black channel with
// e = 0) the channel is black instead of 0 / 0.
float tonemap(float x)
{
    // Past 1e30 the curve has long reached a / c; the bound keeps a x finite.
    x = clamp(x, 0.0, 1.0e30);
    float numerator;
    float denominator;
    if (x > 1.0) {
        // Divided through by x, so that large values do not overflow x^2.
        numerator = aces_a * x + aces_b;
        denominator = aces_c * x + aces_d + aces_e / x;
    } else {
        numerator = x * (aces_a * x + aces_b);
        denominator = x * (aces_c * x + aces_d) + aces_e;
    }
    if (!(denominator > 0.0))
        return 0.0;
    return clamp(numerator / denominator, 0.0, 1.0);
}

void main()
{
    vec3 glow = finiteSample(texture(glowingTexture, passUV)).rgb;
    vec3 dirt = finiteSample(texture(dirtTexture, passUV)).rgb;
    vec3 light = glow + dirt * glow * lensDirtBrightness;
    if (useGhosts != 0u)
        light += finiteSample(texture(ghostsTexture, passUV)).rgb * ghostBrightness;
    vec3 mapped = vec3(tonemap(light.r), tonemap(light.g), tonemap(light.b));
    if (combineWithBackground != 0u) {
        vec3 background = finiteSample(texture(background_2, passUV)).rgb;
        mapped = 1.0 - (1.0 - mapped) * (1.0 - background);
    }
    fragmentColor = keepFinite(vec4(mapped, 1.0));
}
