#version 420
// A round mask over the flaremap: black inside the disc of radius maskSize,
// with a smooth rim of width maskSmoothness; inverted it keeps the disc.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float maskSize;
    float maskSmoothness;
    float aspectRatio;
    uint invertMask;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec2 q = 2.0 * passUV - 1.0;
    if (aspectRatio < 1.0)
        q.x *= aspectRatio;
    else
        q.y /= aspectRatio;
    float d = length(q);
    // Equal edges leave smoothstep undefined: a hard edge at maskSize.
    float m = maskSmoothness > 0.0 ? smoothstep(maskSize - maskSmoothness, maskSize, d) : step(maskSize, d);
    if (invertMask != 0u)
        m = 1.0 - m;
    vec4 color = finiteSample(texture(textureSampler, passUV));
    fragmentColor = finiteGhost(vec4(color.rgb * m, color.a));
}
