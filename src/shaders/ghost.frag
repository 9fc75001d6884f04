#version 420
// Tints the placed ghost; what lies outside the source image is black.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float brightness;
    float r;
    float g;
    float b;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    if (passUV.x < 0.0 || passUV.x > 1.0 || passUV.y < 0.0 || passUV.y > 1.0) {
        fragmentColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 c = finiteSample(texture(textureSampler, passUV)).rgb * brightness * vec3(r, g, b);
    c = max(c, vec3(0.0));
    fragmentColor = finiteGhost(vec4(c, 1.0));
}
