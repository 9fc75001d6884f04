// The order in which the particle system adds its particles: slot by slot,
// and within a slot in index order. Particle i takes the slot of seed + i;
// the tiles' lists keep this order, so a tile adds the same values in the
// same sequence as the loop over every particle.

// The texture slot of particle seed n: the remainder taken with the
// divisor's sign, so negative seeds pick a listed texture too.
int particleSlot(int n, int textureCount)
{
    int k = n % textureCount;
    if (k < 0)
        k += textureCount;
    return k;
}

// The particles of `slot` among the first `count` are runStart[run],
// runStart[run] + textureCount, ... below runEnd[run], run 0 before run 1.
// Slots repeat every textureCount particles, except where seed + i wraps past
// the largest int: the indices from there on are a run of their own.
void slotRuns(int slot, int count, int seed, int textureCount, out int runStart[2], out int runEnd[2])
{
    int wrap = seed > 0 ? 2147483647 - seed + 1 : count;
    int from[2] = int[2](0, min(wrap, count));
    runEnd = int[2](min(wrap, count), count);
    for (int run = 0; run < 2; ++run) {
        runStart[run] = runEnd[run];
        for (int i = from[run]; i < min(runEnd[run], from[run] + textureCount); ++i) {
            if (particleSlot(seed + i, textureCount) == slot) {
                runStart[run] = i;
                break;
            }
        }
    }
}

// Where the lists lie in the bins texture, in rows of `rowTexels`. List 0
// holds every particle of the layer in order (room for `orderCapacity`), list
// 1 + t the particles that may reach tile t (room for `tileCapacity`). Each
// list's first three texels hold where its nine parts end (slots 0 to 7,
// then every later slot, which shares the first sampler); its indices
// follow, four a texel. A tile's last end above the capacity marks a list
// that did not fit: the tile takes list 0.
ivec2 binTexel(int list, int texel, int orderCapacity, int tileCapacity, int rowTexels)
{
    int at = list == 0 ? 0 : 3 + orderCapacity / 4 + (list - 1) * (3 + max(tileCapacity, 0) / 4);
    at += texel;
    return ivec2(at % rowTexels, at / rowTexels);
}
