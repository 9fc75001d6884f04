#version 420
// The distorted picture: the local area changes by about the square of the
// stretch, so the brightness is divided by it to keep the sum.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 1) in vec2 passUV;
layout(location = 2) in float passStretching;

layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    float stretching = max(passStretching, 1.0e-3);
    vec4 color = texture(textureSampler, passUV) / (stretching * stretching);
    fragmentColor = keepFinite(vec4(color.rgb, 1.0));
}
