#version 420
// Darkens the image outside an ellipse that touches the middles of its four
// edges, with a soft rim of the given width.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float lensTextureMaskSize;
    float lensTextureMaskSmoothness;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    float distance = length(passUV * 2.0 - 1.0);
    float inner = lensTextureMaskSize - lensTextureMaskSmoothness;
    // smoothstep is undefined for edges that meet or cross; without a rim the
    // mask is a hard edge at the size.
    float outside = inner < lensTextureMaskSize ? smoothstep(inner, lensTextureMaskSize, distance)
                                                : step(lensTextureMaskSize, distance);
    vec4 color = texture(textureSampler, passUV);
    fragmentColor = keepFinite(vec4(color.rgb * (1.0 - outside), color.a));
}
