#version 420
// Radial smoothing: the mean of copies of the image shrunk about its centre,
// from full size down to 1 / (1 + strength), then a gamma.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float strength;
    int iterations;
    float gamma;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

// The copy count comes from a project setting; a bound keeps an absurd value
// from stalling the device.
const int maxSpectrumCopies = 1024;

bool outside(vec2 p)
{
    return any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0)));
}

void main()
{
    vec2 c = passUV - vec2(0.5);
    int n = clamp(iterations, 1, maxSpectrumCopies);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < n; ++i) {
        float f = n > 1 ? float(i) / float(n - 1) : 0.0;
        vec2 p = c * (1.0 + f * strength) + vec2(0.5);
        // The first copy (scale 1) covers the square, and the scale only
        // moves away from zero once past it: a copy outside is followed by
        // copies outside, which add nothing.
        if (outside(p))
            break;
        sum += texture(textureSampler, p).rgb;
    }
    sum /= float(n);
    // pow() is undefined below zero, and at zero for gammas up to 0: such
    // channels stay black.
    vec3 raised = pow(max(sum, vec3(1.0e-30)), vec3(gamma));
    fragmentColor = keepFinite(vec4(mix(raised, vec3(0.0), lessThanEqual(sum, vec3(0.0))), 1.0));
}
