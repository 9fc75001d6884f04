#version 420
// Scattered copies of the particle textures: each particle sits at an offset
// that depends on its index alone, and takes its size, mirror, angle,
// brightness and texture from its seed.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int textureCount;
    float aspectRatio;
    int particles;
    float brightness;
    int gamma;
    float size;
    int seed;
};
layout(binding = 2) uniform sampler2D particle0;
layout(binding = 3) uniform sampler2D particle1;
layout(binding = 4) uniform sampler2D particle2;
layout(binding = 5) uniform sampler2D particle3;
layout(binding = 6) uniform sampler2D particle4;
layout(binding = 7) uniform sampler2D particle5;
layout(binding = 8) uniform sampler2D particle6;
layout(binding = 9) uniform sampler2D particle7;

layout(location = 0) out vec4 fragmentColor;

// In [-1, 1).
float random(float x)
{
    return fract(sin(x * 12.9898 + (x * 0.23424) * 78.233) * 43758.547) * 2.0 - 1.0;
}

vec2 placed(vec2 uv, int n)
{
    vec2 q = uv * 2.0 - 1.0;
    if (aspectRatio > 1.0)
        q.x *= aspectRatio;
    else
        q.y /= aspectRatio;
    q = q * (1.5 / size) / random(float(n) * 0.34586);
    float angle = random(float(n + 666));
    float c = cos(angle);
    float s = sin(angle);
    q = vec2(q.x * c - q.y * s, q.x * s + q.y * c);
    return q * 0.5 + 0.5;
}

// Sampled with explicit gradients: the loop below branches per fragment,
// where implicit derivatives are undefined.
vec4 particleTexel(int n, vec2 uv, vec2 gradX, vec2 gradY)
{
    // The remainder taken with the divisor's sign, so negative seeds pick a
    // listed texture too.
    int k = n % textureCount;
    if (k < 0)
        k += textureCount;
    switch (k) {
    case 1: return textureGrad(particle1, uv, gradX, gradY);
    case 2: return textureGrad(particle2, uv, gradX, gradY);
    case 3: return textureGrad(particle3, uv, gradX, gradY);
    case 4: return textureGrad(particle4, uv, gradX, gradY);
    case 5: return textureGrad(particle5, uv, gradX, gradY);
    case 6: return textureGrad(particle6, uv, gradX, gradY);
    case 7: return textureGrad(particle7, uv, gradX, gradY);
    default: return textureGrad(particle0, uv, gradX, gradY);
    }
}

// pow is undefined at 0 for exponents of 0 or below.
float particleBrightness(float b)
{
    if (b > 0.0)
        return pow(b, float(gamma));
    return gamma > 0 ? 0.0 : 1.0;
}

void main()
{
    vec2 stepX = dFdx(passUV);
    vec2 stepY = dFdy(passUV);
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    // Without a texture no particle has a shape.
    int count = textureCount > 0 ? particles : 0;
    for (int i = 0; i < count; ++i) {
        int currentSeed = seed + i;
        vec2 offset = vec2(random(float(i) * 0.01234567), random(0.01876543 * float(i) + 0.987654)) * 0.5;
        vec2 uv = placed(passUV + offset, currentSeed);
        // Written so that a NaN position (a particle of size 0) counts as
        // outside.
        if (!(uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0))
            continue;
        // The placement is affine, so its gradients are differences.
        vec2 gradX = placed(passUV + offset + stepX, currentSeed) - uv;
        vec2 gradY = placed(passUV + offset + stepY, currentSeed) - uv;
        vec4 t = finiteSample(particleTexel(currentSeed, uv, gradX, gradY)) * 0.8;
        float b = particleBrightness(random(float(currentSeed) / 0.23424) * 0.5 + 0.5);
        color += t * b;
    }
    fragmentColor = keepFinite(color * brightness);
}
