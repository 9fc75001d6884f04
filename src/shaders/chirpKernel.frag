#version 420
// Concentric rings that fade to black at the circle touching the edges; the
// distribution bends their spacing.

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float ringing;
    float distribution;
};

layout(location = 0) out vec4 fragmentColor;

void main()
{
    float d = clamp(2.0 * distance(passUV, vec2(0.5)), 0.0, 1.0);
    // pow is undefined at 0 for exponents of 0 or below; the centre takes the
    // limit of the ring formula, and a negative exponent may not run to
    // infinity (cos would give NaN).
    d = d > 0.0 ? min(pow(d, distribution), 1.0e6) : (distribution > 0.0 ? 0.0 : 1.0);
    float value = clamp(cos(d * ringing * 9.0) * (1.0 - d), 0.0, 1.0);
    fragmentColor = vec4(vec3(value), 1.0);
}
