#version 420
// 100 copies of the input turned about the centre through -amount..+amount,
// each under one hue of the circle; the hues average one half per channel,
// hence the division by 50.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET
//! variant UnturnedHalf HALF_TARGET UNTURNED
//! variant UnturnedFloat FLOAT_TARGET UNTURNED

#include "finiteSample.glsl"
#include "finiteTarget.glsl"
#include "hue.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float flareDiscometryAmount;
    float diffractionOffset;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
#if defined(UNTURNED)
    // Without an amount every copy is the input itself, read at the same
    // point: the hues are summed and the input is read once.
    vec3 tints = vec3(0.0);
    for (int i = 0; i < 100; ++i)
        tints += hsvToRgb(vec3(float(i) / 100.0 - diffractionOffset, 1.0, 1.0));
    vec2 q = passUV - vec2(0.5);
    vec3 sum = finiteSample(texture(textureSampler, q + vec2(0.5))).rgb * tints;
#else
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 100; ++i) {
        float index = float(i);
        float a = (index / 99.0 * 2.0 - 1.0) * flareDiscometryAmount;
        float c = cos(a);
        float s = sin(a);
        vec2 q = passUV - vec2(0.5);
        q = vec2(q.x * c + q.y * s, -q.x * s + q.y * c);
        vec3 color = finiteSample(texture(textureSampler, q + vec2(0.5))).rgb;
        vec3 tint = hsvToRgb(vec3(index / 100.0 - diffractionOffset, 1.0, 1.0));
        sum += color * tint;
    }
#endif
    fragmentColor = keepFinite(vec4(sum / 50.0, 1.0));
}
