#version 420
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    vec4 color;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec3 tinted = texture(textureSampler, passUV).rgb * color.rgb;
    fragmentColor = keepFinite(vec4(tinted, 1.0));
}
