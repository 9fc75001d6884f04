#version 420
// The kernel image shrunk about its centre to kernelSizeX by kernelSizeY of
// the output, black around it, times the brightness factor. The quadrant-swap
// mesh moves its centre to the output's corners.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float aspectRatio;
    float kernelSizeX;
    float kernelSizeY;
    float brightnessFactor;
};
layout(binding = 2) uniform sampler2D input0;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec2 kernelSize = max(vec2(kernelSizeX, kernelSizeY), vec2(0.001));
    vec2 aspect = vec2(aspectRatio, 1.0);
    vec2 d = (passUV * 2.0 - 1.0) * aspect;
    vec2 p = ((d / kernelSize) / aspect + 1.0) * 0.5;
    if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0)))) {
        fragmentColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    fragmentColor = keepFinite(texture(input0, p) * brightnessFactor);
}
