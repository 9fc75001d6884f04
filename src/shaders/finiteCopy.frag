#version 420
// The input as it is, all four channels, held inside the target's range (a
// 32-bit input may hold values that a 16-bit target cannot).
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 1) in vec2 passUV;

layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    fragmentColor = keepFinite(texture(textureSampler, passUV));
}
