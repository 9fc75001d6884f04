#version 430
// The lists particleSystem.frag walks: every particle of the layer in the
// order that shader adds them, and for each screen tile those among them
// that may reach a fragment of the tile (as the shader places them). A
// particle left out of a tile it reaches would change the picture, one put
// in too many only costs a test: every bound is widened by two pixels and
// by a hundredth of itself, far beyond the rounding of either shader.

#include "particleOrder.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 0) uniform BinUniforms {
    int textureCount;
    float aspectRatio;
    int particles;
    float size;
    int seed;
    int rowParticles;
    int width;
    int height;
    int tileSize;
    int tileColumns;
    int tileRows;
    int orderCapacity;
    int tileCapacity;
    int binRowTexels;
};
layout(binding = 1, rgba32f) uniform readonly image2D particleValues;
layout(binding = 2, rgba32f) uniform writeonly image2D particleBins;

const float margin = 1.01;

int list;
int capacity;
// List 0 takes every particle.
bool everyParticle;
// The tile's fragments around `centre`, `halfSize` to each side, in the
// coordinates the placement scales (the position doubled, with the aspect
// ratio applied as the placement applies it).
vec2 centre;
vec2 halfSize;
int listed;
vec4 pending;

vec2 withAspect(vec2 q)
{
    if (aspectRatio > 1.0)
        q.x *= aspectRatio;
    else
        q.y /= aspectRatio;
    return q;
}

// False only where no fragment of the tile can lie inside particle i.
bool mayReach(int i, float scaleBySize)
{
    const ivec2 at = ivec2(2 * (i % rowParticles), i / rowParticles);
    const vec4 first = imageLoad(particleValues, at);
    const vec2 turn = imageLoad(particleValues, at + ivec2(1, 0)).xy;
    const float spread = first.z;
    // The placement scales by scaleBySize, then divides by the spread: an
    // infinite first factor or a zero divisor makes every position infinite
    // or NaN, which the particle system counts as outside.
    const float scale = scaleBySize / spread;
    if (isinf(scaleBySize) || spread == 0.0 || isnan(scale))
        return false;
    const vec2 q = withAspect((centre + first.xy) * 2.0 - 1.0);
    // The placed square is |turned q * scale| <= 1. Its box around the
    // particle's centre reaches (|c| + |s|) / |scale| to each side; a scale
    // that overflowed to infinity leaves a point, kept by the widening.
    const float c = turn.x;
    const float s = turn.y;
    const float reach = (abs(c) + abs(s)) * margin / abs(scale);
    // Written so that a NaN offset or angle counts as outside.
    if (!(abs(q.x) - halfSize.x <= reach && abs(q.y) - halfSize.y <= reach))
        return false;
    // The tile turned and scaled into the square's own axes: a tile whose
    // box there misses the square is left out (a NaN keeps it in).
    const vec2 turned = vec2(q.x * c - q.y * s, q.x * s + q.y * c) * scale;
    const vec2 turnedHalf =
        vec2(abs(c) * halfSize.x + abs(s) * halfSize.y, abs(s) * halfSize.x + abs(c) * halfSize.y) * abs(scale);
    return !(abs(turned.x) - turnedHalf.x > margin || abs(turned.y) - turnedHalf.y > margin);
}

void store(int texel, vec4 value)
{
    imageStore(particleBins, binTexel(list, texel, orderCapacity, tileCapacity, binRowTexels), value);
}

// Appends the particles of `slot` that belong in the list; false once the
// list has outgrown its capacity.
bool listSlot(int slot, int count, float scaleBySize)
{
    int runStart[2];
    int runEnd[2];
    slotRuns(slot, count, seed, textureCount, runStart, runEnd);
    for (int run = 0; run < 2; ++run) {
        for (int i = runStart[run]; i < runEnd[run]; i += textureCount) {
            if (!everyParticle && !mayReach(i, scaleBySize))
                continue;
            if (listed >= capacity)
                return false;
            pending[listed % 4] = float(i);
            ++listed;
            if (listed % 4 == 0)
                store(2 + listed / 4, pending);
        }
    }
    return true;
}

void main()
{
    const ivec2 tileAt = ivec2(gl_GlobalInvocationID.xy);
    // The invocation below the last row of tiles writes list 0.
    everyParticle = tileAt == ivec2(0, tileRows);
    if (!everyParticle && (tileAt.x >= tileColumns || tileAt.y >= tileRows))
        return;
    list = everyParticle ? 0 : 1 + tileAt.y * tileColumns + tileAt.x;
    capacity = everyParticle ? orderCapacity : tileCapacity;
    const vec2 pixel = 1.0 / vec2(width, height);
    const vec2 low = (vec2(tileAt * tileSize) - 2.0) * pixel;
    const vec2 high = (vec2((tileAt + 1) * tileSize) + 2.0) * pixel;
    centre = (low + high) * 0.5;
    halfSize = withAspect(high - low);
    listed = 0;
    pending = vec4(0.0);

    // Without a texture no particle has a shape.
    const int count = textureCount > 0 ? particles : 0;
    const float scaleBySize = 1.5 / size;
    float ends[9] = float[9](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    bool fits = true;
    // One loop over every slot (a bound the compiler cannot unroll keeps
    // the module small, which a CPU device compiles at first use).
    for (int slot = 0; slot < max(textureCount, 8) && fits; ++slot) {
        fits = listSlot(slot, count, scaleBySize);
        ends[min(slot, 8)] = float(listed);
    }
    ends[8] = fits ? float(listed) : float(capacity + 1);
    if (listed % 4 != 0)
        store(3 + listed / 4, pending);
    store(0, vec4(ends[0], ends[1], ends[2], ends[3]));
    store(1, vec4(ends[4], ends[5], ends[6], ends[7]));
    store(2, vec4(ends[8], 0.0, 0.0, 0.0));
}
