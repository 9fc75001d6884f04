#version 420
// The lens texture shaped into the defocus kernel of the lens dirt: lit by
// the flared image as far as the glow influence goes, and darkened towards
// the centre by the vignette.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float glowInfluence;
    float kernelVignette;
};
layout(binding = 2) uniform sampler2D lensTexture;
layout(binding = 3) uniform sampler2D flaredTexture;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec3 lens = finiteSample(texture(lensTexture, passUV)).rgb;
    vec3 flared = finiteSample(texture(flaredTexture, passUV)).rgb;
    float flaredBrightness = (flared.r + flared.g + flared.b) / 3.0;
    vec3 mixed = mix(lens, lens * flaredBrightness, glowInfluence);
    float dist = length(passUV - vec2(0.5));
    vec3 faded = mix(mixed, mixed * pow(dist, 1.2) * 5.0, kernelVignette);
    fragmentColor = keepFinite(vec4(faded, 1.0));
}
