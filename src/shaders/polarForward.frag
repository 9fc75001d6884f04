#version 420
// Rectilinear to polar: u is the angle as a fraction of a turn, v the radius
// as a fraction of the half diagonal. Brightness follows the local stretch so
// that the polar image carries the light of the original.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int width;
    int height;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

vec2 rectilinear(vec2 polar)
{
    float a = float(width) / float(height);
    float th = 6.28318548 * polar.x;
    float ratio = 1.41421354 / sqrt(1.0 + (1.0 / a) * (1.0 / a));
    float r = polar.y * 0.707106769 / ratio;
    return vec2(r * cos(th) + 0.5, a * r * sin(th) + 0.5);
}

void main()
{
    vec2 here = rectilinear(passUV);
    float stretch = (distance(here, rectilinear(passUV + vec2(0.0, 0.01))) +
                     distance(here, rectilinear(passUV - vec2(0.0, 0.01))) +
                     distance(here, rectilinear(passUV - vec2(0.01, 0.0))) +
                     distance(here, rectilinear(passUV + vec2(0.01, 0.0)))) / 4.0 / 0.01;
    float correction = stretch * stretch;
    if (here.x < 0.0 || here.x > 1.0 || here.y < 0.0 || here.y > 1.0) {
        fragmentColor = vec4(0.0);
        return;
    }
    vec3 c = finiteSample(texture(textureSampler, here)).rgb * correction;
    fragmentColor = finiteGhost(vec4(c, 1.0));
}
