#version 420
// Rainbow-tinted copies of the input, pulled towards the centre (radial) or
// shifted along up to four directions, and averaged.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int type;
    float amount;
    float saturation;
    float aspectRatio;
    int iterations;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

const int radial = 0;

// The shift directions of a type, unnormalised; count is 0 for a type
// without directions.
void directions(out vec2 d[4], out int count)
{
    d = vec2[4](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0));
    count = 0;
    switch (type) {
    case 1: d[0] = vec2(1.0, 0.0); d[1] = vec2(-1.0, 0.0); count = 2; break;
    case 2: d[0] = vec2(1.0, 0.0); count = 1; break;
    case 3: d[0] = vec2(-1.0, 0.0); count = 1; break;
    case 4: d[0] = vec2(0.0, 1.0); d[1] = vec2(0.0, -1.0); count = 2; break;
    case 5: d[0] = vec2(0.0, 1.0); count = 1; break;
    case 6: d[0] = vec2(0.0, -1.0); count = 1; break;
    case 7: d = vec2[4](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0)); count = 4; break;
    case 8: d = vec2[4](vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(-1.0, -1.0)); count = 4; break;
    default: break;
    }
}

// The spectrum from red towards violet, dimmed at both ends by a normal
// density around the middle.
vec3 rainbow(float t)
{
    float h = t * 0.7;
    vec3 base = clamp(abs(fract(h + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    float deviation = h - 0.5;
    // The fifth root of the density exp(-d^2 / (2 s^2)) / (s sqrt(2 pi)),
    // s = 0.1, taken inside: one exponential instead of exp and pow.
    float weight = exp(-deviation * deviation * (0.2 / (2.0 * 0.1 * 0.1))) * pow(0.1 * 2.5066283, -0.2);
    return base * weight * vec3(3.612, 0.7644, 1.0584);
}

// Every copy at one position t shares the tint of t, so the tint (mixed
// with white by the saturation) is worked out once per t, not per copy.
// Radial has no directions: its copies would all be pulled alike, so it
// draws one, which averages the same.
void main()
{
    vec2 centred = passUV * 2.0 - 1.0;
    centred.x *= aspectRatio;
    vec2 d[4];
    int count;
    directions(d, count);
    vec2 shifts[4];
    for (int slot = 0; slot < 4; ++slot)
        shifts[slot] = slot < count ? normalize(d[slot]) : vec2(0.0);
    // A type without directions (radial or unknown) draws one copy per t.
    // Only the copies used are visited: a CPU device runs a skipped one's
    // work all the same.
    int copies = max(count, 1);
    float pull = length(centred) * amount;

    vec4 sum = vec4(0.0);
    for (int j = 0; j < iterations; ++j) {
        float t = float(j) / float(iterations);
        vec3 factor = mix(vec3(1.0), rainbow(t) * 2.0, saturation);
        for (int slot = 0; slot < copies; ++slot) {
            vec2 uv = centred;
            if (type == radial)
                // Kept away from 0 so that an amount below 0 cannot divide by it.
                uv /= max(1.0 + pull * t / 10.0, 1.0e-6);
            else
                uv += shifts[slot] * t * amount * 0.35;
            uv.x /= aspectRatio;
            uv = (uv + 1.0) / 2.0;
            vec3 color = finiteSample(texture(textureSampler, uv)).rgb;
            sum += vec4(color * factor, 1.0);
        }
    }
    float total = float(iterations * copies);
    if (iterations > 0)
        sum /= total;
    fragmentColor = keepFinite(sum);
}
