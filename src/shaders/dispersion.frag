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

vec2 direction(int slot)
{
    switch (type) {
    case 1: return slot == 0 ? vec2(1.0, 0.0) : slot == 1 ? vec2(-1.0, 0.0) : vec2(0.0);
    case 2: return slot == 0 ? vec2(1.0, 0.0) : vec2(0.0);
    case 3: return slot == 0 ? vec2(-1.0, 0.0) : vec2(0.0);
    case 4: return slot == 0 ? vec2(0.0, 1.0) : slot == 1 ? vec2(0.0, -1.0) : vec2(0.0);
    case 5: return slot == 0 ? vec2(0.0, 1.0) : vec2(0.0);
    case 6: return slot == 0 ? vec2(0.0, -1.0) : vec2(0.0);
    case 7: {
        const vec2 cross[4] = vec2[4](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));
        return cross[slot];
    }
    case 8: {
        const vec2 angled[4] = vec2[4](vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(-1.0, -1.0));
        return angled[slot];
    }
    default: return vec2(0.0);
    }
}

// How many of the directions above the type uses. The radial pull has no
// direction: its copies are the same in every slot, and their mean is that
// of one slot.
int directionCount()
{
    switch (type) {
    case 1:
    case 4: return 2;
    case 7:
    case 8: return 4;
    default: return 1;
    }
}

// The spectrum from red towards violet, dimmed at both ends by a normal
// density around the middle.
vec3 rainbow(float t)
{
    float h = t * 0.7;
    vec3 base = clamp(abs(fract(h + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    float deviation = h - 0.5;
    float weight = pow(exp(-deviation * deviation / (2.0 * 0.1 * 0.1)) / (0.1 * 2.5066283), 0.2);
    return base * weight * vec3(3.612, 0.7644, 1.0584);
}

void main()
{
    vec4 sum = vec4(0.0);
    float total = 0.0;
    vec2 centred = passUV * 2.0 - 1.0;
    centred.x *= aspectRatio;
    // Only the used slots are visited: a CPU device runs a skipped slot's
    // work all the same.
    int directions = directionCount();
    for (int slot = 0; slot < directions; ++slot) {
        vec2 d = direction(slot);
        // A type without directions shifts nothing instead of normalising 0.
        vec2 shift = d == vec2(0.0) ? vec2(0.0) : normalize(d);
        for (int j = 0; j < iterations; ++j) {
            float t = float(j) / float(iterations);
            vec2 uv = centred;
            if (type == radial)
                // Kept away from 0 so that an amount below 0 cannot divide by it.
                uv /= max(1.0 + length(uv) * amount * t / 10.0, 1.0e-6);
            else
                uv += shift * t * amount * 0.35;
            uv.x /= aspectRatio;
            uv = (uv + 1.0) / 2.0;
            vec3 color = finiteSample(texture(textureSampler, uv)).rgb;
            vec3 tinted = color * rainbow(t) * 2.0;
            sum += vec4(mix(color, tinted, saturation), 1.0);
            total += 1.0;
        }
    }
    if (total > 0.0)
        sum /= total;
    fragmentColor = keepFinite(sum);
}
