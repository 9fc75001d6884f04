#version 420
// Scattered copies of the particle textures: each particle sits at an offset
// that depends on its index alone, and takes its size, mirror, angle,
// brightness and texture from its seed.
// Those values are read from particleValues (made by particleValues.frag):
// they are the same for every fragment. Each fragment adds the particles
// that its tile's list holds (made by binParticles.comp), in the order of
// the loop over every particle; a tile whose list did not fit loops over
// every particle.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"
#include "particleOrder.glsl"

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
    int tileSize;
    int tileColumns;
    int orderCapacity;
    int tileCapacity;
    int binRowTexels;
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
layout(binding = 11) uniform sampler2D particleBins;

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

// Adds the entries `from` to `to` of the list, drawn with particleTexture.
// The index is held to the layer's particles: a CPU device runs a loop's
// first pass even when it has no entry, and reads there what lies past the
// list's end.
void addListed(inout vec4 color, int list, int from, int to, sampler2D particleTexture, vec2 stepX, vec2 stepY)
{
    for (int k = from; k < to; ++k) {
        const vec4 four =
            texelFetch(particleBins, binTexel(list, 3 + k / 4, orderCapacity, tileCapacity, binRowTexels), 0);
        const int i = clamp(int(four[k % 4]), 0, max(particles - 1, 0));
        addParticle(color, i, particleTexture, stepX, stepY);
    }
}

// The ends of a list's parts, held within its room, so that a list never
// written (a new texture holds anything) steers no loop beyond the layer's
// particles.
ivec4 listEnds(int list, int texel)
{
    const int room = list == 0 ? min(max(particles, 0), orderCapacity) : max(tileCapacity, 0);
    const ivec4 ends =
        ivec4(texelFetch(particleBins, binTexel(list, texel, orderCapacity, tileCapacity, binRowTexels), 0));
    return min(max(ends, ivec4(0)), ivec4(room));
}

void main()
{
    vec2 stepX = dFdx(passUV);
    vec2 stepY = dFdy(passUV);
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    const ivec2 tile = ivec2(gl_FragCoord.xy) / tileSize;
    int list = 1 + tile.y * tileColumns + tile.x;
    if (texelFetch(particleBins, binTexel(list, 2, orderCapacity, tileCapacity, binRowTexels), 0).x >
        float(tileCapacity))
        list = 0;
    // Summed slot by slot rather than in index order, so that each loop
    // samples one texture named in the code: a choice among the samplers in
    // a loop costs the sampling of all eight on a CPU device, which runs
    // every branch (and every loop at least once). Only the order of the
    // additions differs.
    const ivec4 a = listEnds(list, 0);
    const ivec4 b = listEnds(list, 1);
    const int last = listEnds(list, 2).x;
    addListed(color, list, 0, a.x, particle0, stepX, stepY);
    addListed(color, list, a.x, a.y, particle1, stepX, stepY);
    addListed(color, list, a.y, a.z, particle2, stepX, stepY);
    addListed(color, list, a.z, a.w, particle3, stepX, stepY);
    addListed(color, list, a.w, b.x, particle4, stepX, stepY);
    addListed(color, list, b.x, b.y, particle5, stepX, stepY);
    addListed(color, list, b.y, b.z, particle6, stepX, stepY);
    addListed(color, list, b.z, b.w, particle7, stepX, stepY);
    // Slots past the eighth sampler take the first.
    addListed(color, list, b.w, last, particle0, stepX, stepY);
    fragmentColor = keepFinite(color * brightness);
}
