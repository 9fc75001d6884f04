/*
 * Seeds a Mersenne Twister with seed and scales its first output into the span from a to b, so
 * each seed always yields the same value.
 */
#include "pipeline/GhostRendering.h"

#include <random>

float randomFloat(float a, float b, int seed)
{
    std::mt19937 generator(static_cast<uint32_t>(seed));
    const uint32_t u = static_cast<uint32_t>(generator());
    return (static_cast<float>(u) * 2.3283064365386963e-10f) * (b - a) + a;
}
