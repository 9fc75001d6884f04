#version 420
// Radial lens distortion of the mesh. Each vertex also measures how much the
// warp stretches its neighbourhood, so that the fragment shader can keep the
// picture's total brightness.

#include "distortionModel.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(binding = 0) uniform VertexUniforms {
    float distortionAmount;
    float aspectRatio;
};

layout(location = 1) out vec2 passUV;
layout(location = 2) out float passStretching;

vec3 project(vec3 p, float fitting)
{
    float radius = length(correctAspect(p, aspectRatio));
    return vec3(p.xy, 0.0) / radialDivisor(distortionAmount, radius) * fitting;
}

void main()
{
    const float step = 0.01;
    float fitting = fittingScale(distortionAmount, aspectRatio);
    vec3 projected = project(inPosition, fitting);

    float stretching = length(project(inPosition + vec3(0.0, step, 0.0), fitting) - projected);
    stretching += length(project(inPosition + vec3(0.0, -step, 0.0), fitting) - projected);
    stretching += length(project(inPosition + vec3(-step, 0.0, 0.0), fitting) - projected);
    stretching += length(project(inPosition + vec3(step, 0.0, 0.0), fitting) - projected);

    passUV = inUV;
    passStretching = stretching / (4.0 * step);
    gl_Position = vec4(projected, 1.0);
}
