#version 420
// Brightens the ghost kernel towards the gradient centre (or away from it
// when inverted), up to twice its value.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float gradientStartX;
    float gradientStartY;
    float length;
    float strength;
    int rotation;
    int invert;
    int gradientType;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec3 c = finiteSample(texture(textureSampler, passUV)).rgb;
    vec2 p = passPosition.xy;
    vec2 start = vec2(gradientStartX, gradientStartY);
    float reach = max(length, 0.01);
    float angle = radians(float(rotation));
    vec2 end = start + reach * vec2(cos(angle), sin(angle));
    float span = distance(end, start);
    float t;
    if (gradientType == 0)
        t = distance(p, start) / span;
    else
        t = clamp(abs(dot(p - start, normalize(end - start))) / span, 0.0, 1.0);
    if (invert == 0)
        t = 1.0 - t;
    t = smoothstep(0.0, 1.0, t);
    fragmentColor = finiteGhost(vec4(mix(c, 2.0 * t * c, strength), 1.0));
}
