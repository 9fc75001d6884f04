#version 420
// Rays from the centre: a noise of the angle alone darkens and brightens the
// image, and where it passes the threshold the image is smeared along the
// ray and added as a streak.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float aspectRatio;
    float scale;
    float strength;
    float brightness;
    float darkening;
    float darkeningGamma;
    float threshold;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

// Streak samples per pixel at most: the full distance range takes 200, and a
// distance far outside it must not stall the device.
const int maxStreakSamples = 2000;

float rnd(vec2 c)
{
    return fract(10000.0 * sin(17.0 * c.x + 0.1 * c.y) * (0.1 + abs(sin(13.0 * c.y + c.x))));
}

float cell(vec2 x)
{
    vec2 k = floor(3.0 * x);
    vec2 f = fract(3.0 * x);
    float res = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            vec2 b = vec2(float(i), float(j));
            vec2 r = b - f + rnd(k + b);
            float d2 = dot(r, r);
            float d4 = d2 * d2;
            float d8 = d4 * d4;
            res += 1.0 / (d8 * d8);
        }
    return pow(1.0 / res, 0.0625);
}

float rays(float angle)
{
    vec2 v = vec2(angle, 1.0);
    float result = 0.0;
    float amplitude = 1.0;
    float frequency = 1.0;
    float maximum = 1.0;
    for (int octave = 0; octave < 5; ++octave) {
        result += cell(v * frequency * scale) * amplitude;
        frequency *= 2.0;
        amplitude *= 0.3;
        maximum += amplitude;
    }
    return result / maximum;
}

void main()
{
    vec2 p = passPosition.xy;
    if (aspectRatio < 1.0)
        p.x *= aspectRatio;
    else
        p.y /= aspectRatio;
    // The centre has no angle; any fixed one will do there.
    float n = rays(p == vec2(0.0) ? 0.0 : atan(p.y, p.x));

    vec3 s = vec3(0.0);
    if (n > threshold) {
        int samples = 0;
        for (float i = -strength; i < strength && samples < maxStreakSamples; i += 0.01, ++samples) {
            vec2 np = passPosition.xy - passPosition.xy * strength * i;
            s += finiteSample(texture(textureSampler, np * 0.5 + vec2(0.5))).rgb;
        }
        s /= 10.0;
    }

    vec4 o = finiteSample(texture(textureSampler, passUV));
    float g = pow(max(n, 1.0e-20), darkeningGamma) * darkeningGamma;
    o.rgb = mix(o.rgb, 2.0 * g * o.rgb, darkening);
    o.rgb += s * brightness;
    fragmentColor = finiteGhost(o);
}
