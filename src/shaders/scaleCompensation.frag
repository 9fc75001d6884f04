#version 420
// A picture scaled by (x, y) covers |x y| times its area: its brightness is
// divided by that so that its sum stays the same.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float resizeFactorX;
    float resizeFactorY;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    // A vanishing area draws (almost) nothing; the floor keeps the few
    // fragments it may still draw finite.
    float area = max(abs(resizeFactorX * resizeFactorY), 1.0e-20);
    vec3 color = texture(textureSampler, passUV).rgb / area;
    fragmentColor = keepFinite(vec4(color, 1.0));
}
