#version 420
// Reads the source where the distortion of the same amount would have moved
// each pixel, undoing its geometry.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "distortionModel.glsl"
#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float distortionAmount;
    float aspectRatio;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec2 position = passUV * 2.0 - 1.0;
    float radius = length(correctAspect(vec3(position, 0.0), aspectRatio).xy);
    vec2 source = position / radialDivisor(distortionAmount, radius) * fittingScale(distortionAmount, aspectRatio);
    // Where the lens has no preimage the floored divisor throws the read far
    // off; held near the picture it reads the edge without a filter footprint
    // that spans thousands of texels.
    source = clamp(source, vec2(-2.0), vec2(2.0));
    vec3 color = texture(textureSampler, (source + 1.0) / 2.0).rgb;
    fragmentColor = keepFinite(vec4(color, 1.0));
}
