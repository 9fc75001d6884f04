#version 420
// A soft disc: white inside size - smoothness, black beyond size, where a
// radius of 1 reaches the middle of each edge.

#include "smoothEdge.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float lensTextureMaskSize;
    float lensTextureMaskSmoothness;
};

layout(location = 0) out vec4 fragmentColor;

void main()
{
    float d = length(passUV * 2.0 - 1.0);
    float mask = 1.0 - smoothEdge(lensTextureMaskSize - lensTextureMaskSmoothness, lensTextureMaskSize, d);
    fragmentColor = vec4(vec3(mask), 1.0);
}
