#version 420
// Scattered copies of the particle textures: each particle sits at an offset
// that depends on its index alone, and takes its size, mirror, angle,
// brightness and texture from its seed.
// Those values are read from particleValues (made by particleValues.frag):
// they are the same for every fragment.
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
    int rowParticles;
};
layout(binding = 2) uniform sampler2D particle0;
layout(binding = 3) uniform sampler2D particle1;
layout(binding = 4) uniform sampler2D particle2;
layout(binding = 5) uniform sampler2D particle3;
layout(binding = 6) uniform sampler2D particle4;
layout(binding = 7) uniform sampler2D particle5;
layout(binding = 8) uniform sampler2D particle6;
layout(binding = 9) uniform sampler2D particle7;
layout(binding = 10) uniform sampler2D particleValues;

layout(location = 0) out vec4 fragmentColor;

// `spread` divides the position; `turn` is the cosine and sine of the angle.
vec2 placed(vec2 uv, float spread, vec2 turn)
{
    vec2 q = uv * 2.0 - 1.0;
    if (aspectRatio > 1.0)
        q.x *= aspectRatio;
    else
        q.y /= aspectRatio;
    q = q * (1.5 / size) / spread;
    float c = turn.x;
    float s = turn.y;
    q = vec2(q.x * c - q.y * s, q.x * s + q.y * c);
    return q * 0.5 + 0.5;
}

// The texture slot of particle seed n: the remainder taken with the
// divisor's sign, so negative seeds pick a listed texture too. Slots past the
// eighth sampler take the first.
int slotOf(int n)
{
    int k = n % textureCount;
    if (k < 0)
        k += textureCount;
    return k;
}

// Adds particle i, whose texture is particleTexture. Sampled with explicit
// gradients: the loops branch per fragment, where implicit derivatives are
// undefined.
void addParticle(inout vec4 color, int i, sampler2D particleTexture, vec2 stepX, vec2 stepY)
{
    const ivec2 at = ivec2(2 * (i % rowParticles), i / rowParticles);
    const vec4 first = texelFetch(particleValues, at, 0);
    const vec2 turn = texelFetch(particleValues, at + ivec2(1, 0), 0).xy;
    vec2 offset = first.xy;
    vec2 uv = placed(passUV + offset, first.z, turn);
    // Written so that a NaN position (a particle of size 0) counts as
    // outside.
    if (!(uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0))
        return;
    // The placement is affine, so its gradients are differences.
    vec2 gradX = placed(passUV + offset + stepX, first.z, turn) - uv;
    vec2 gradY = placed(passUV + offset + stepY, first.z, turn) - uv;
    vec4 t = finiteSample(textureGrad(particleTexture, uv, gradX, gradY)) * 0.8;
    float b = first.w;
    color += t * b;
}

// Adds, in index order, the particles among the first `count` whose slot is
// `slot`, drawn with particleTexture. Slots repeat every textureCount
// particles, except where seed + i wraps past the largest int: the indices
// from there on are a run of their own.
void addSlot(inout vec4 color, int slot, sampler2D particleTexture, int count, vec2 stepX, vec2 stepY)
{
    int wrap = seed > 0 ? 2147483647 - seed + 1 : count;
    int runStart[2] = int[2](0, min(wrap, count));
    int runEnd[2] = int[2](min(wrap, count), count);
    for (int run = 0; run < 2; ++run) {
        int first = runEnd[run];
        for (int i = runStart[run]; i < min(runEnd[run], runStart[run] + textureCount); ++i) {
            if (slotOf(seed + i) == slot) {
                first = i;
                break;
            }
        }
        for (int i = first; i < runEnd[run]; i += textureCount)
            addParticle(color, i, particleTexture, stepX, stepY);
    }
}

void main()
{
    vec2 stepX = dFdx(passUV);
    vec2 stepY = dFdy(passUV);
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    // Without a texture no particle has a shape.
    int count = textureCount > 0 ? particles : 0;
    // Summed slot by slot rather than in index order, so that each step
    // samples one texture named in the code: a choice among the samplers in
    // the step costs the sampling of all eight on a CPU device, which runs
    // every branch. Only the order of the additions differs.
    addSlot(color, 0, particle0, count, stepX, stepY);
    addSlot(color, 1, particle1, count, stepX, stepY);
    addSlot(color, 2, particle2, count, stepX, stepY);
    addSlot(color, 3, particle3, count, stepX, stepY);
    addSlot(color, 4, particle4, count, stepX, stepY);
    addSlot(color, 5, particle5, count, stepX, stepY);
    addSlot(color, 6, particle6, count, stepX, stepY);
    addSlot(color, 7, particle7, count, stepX, stepY);
    for (int slot = 8; slot < textureCount; ++slot)
        addSlot(color, slot, particle0, count, stepX, stepY);
    fragmentColor = keepFinite(color * brightness);
}
