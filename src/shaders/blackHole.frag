#version 420
// Each pixel shows the image from half a texture further across the centre,
// weighted towards the middle: a ring-shaped halo.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float maskStrength;
    float aspectRatio;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec2 q = passUV - vec2(0.5);
    if (aspectRatio > 1.0)
        q.x *= aspectRatio;
    else
        q.y /= aspectRatio;
    q += vec2(0.5);
    vec2 towardCentre = vec2(0.5) - q;
    // The exact centre has no direction; it stays where it is.
    vec2 h = dot(towardCentre, towardCentre) > 0.0 ? normalize(towardCentre) * 0.5 : vec2(0.0);
    float w = distance(vec2(0.5), fract(q + h)) / 0.707106769;
    w = pow(max(1.0 - w, 0.0), maskStrength);
    vec3 c = finiteSample(texture(textureSampler, q + h)).rgb * w;
    fragmentColor = finiteGhost(vec4(c, 1.0));
}
