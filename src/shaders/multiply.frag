#version 420
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 2) uniform sampler2D image1;
layout(binding = 3) uniform sampler2D image2;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    fragmentColor = keepFinite(texture(image1, passUV) * texture(image2, passUV));
}
