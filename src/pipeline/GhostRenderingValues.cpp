/*
 * Value helpers for ghost rendering: seeded random numbers, the scale and tint of each scattered
 * multi-ghost copy, the deflicker target energy, the polar image size, ghost texture sides and the
 * ghost kernel brightness. None touches the GPU or shared state. Each result depends only on its
 * arguments, so repeated runs with the same parameters draw the same copies.
 */
#include "pipeline/GhostRendering.h"
#include "pipeline/GhostsStage.h"

#include "parameters/Ghost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

float randomFloat(float a, float b, int seed)
{
    // A new generator is made on each call, so the result depends on the seed alone and never on
    // earlier calls.
    std::mt19937 generator(static_cast<uint32_t>(seed));
    const uint32_t u = static_cast<uint32_t>(generator());
    // The draw is scaled to a unit range, then stretched onto [a, b). With a = -1 and b = 1, a
    // draw in the lower half gives a negative result.
    return (static_cast<float>(u) * 2.3283064365386963e-10f) * (b - a) + a;
}

MultiGhostCopy multiGhostCopy(const Ghost& ghost, int index)
{
    // Seeds and their products wrap as 32-bit integers do.
    const uint32_t seed = static_cast<uint32_t>(ghost.multiSeed->value) + static_cast<uint32_t>(index);
    // Each random quantity takes its own seed, seed times factor plus offset, so one index gets
    // separate draws for spread, sign, brightness and three colours.
    auto seeded = [seed](uint32_t factor, uint32_t offset) { return static_cast<int>(seed * factor + offset); };

    const float d = randomFloat(0.0f, ghost.multiSpread->value, seeded(1, 0));
    // With spread 0.5 the copy is scaled between 0.5 and 1. A coin toss on the next line flips it
    // through the centre.
    float k = static_cast<float>(1.0 - static_cast<double>(d));
    if (randomFloat(-1.0f, 1.0f, seeded(1, 100)) < 0.0f)
        k = -k;

    const float lower = static_cast<float>(1.0 - static_cast<double>(ghost.multiBrightnessVariation->value));
    // Brightness is a draw from [1 - variation, 1) raised to the fourth power. With variation 0.5
    // and a draw of 0.8, g is about 0.41.
    const float g = static_cast<float>(std::pow(static_cast<double>(randomFloat(lower, 1.0f, seeded(8, 0))), 4.0));

    const float r5 = randomFloat(0.0f, 1.0f, seeded(5, 0));
    const float r6 = randomFloat(0.0f, 1.0f, seeded(6, 0));
    const float r7 = randomFloat(0.0f, 1.0f, seeded(7, 0));
    // l normalises the random vector (r5, r6, r7, 1). Each channel blends from 1 towards its
    // component by u, and all are scaled by g. With u = 0 the tint is plain grey g.
    const float l = std::sqrt(r6 * r6 + r5 * r5 + r7 * r7 + 1.0f);
    const float u = ghost.multiColorVariation->value;
    return {k, Color(g * ((1.0f - u) + u * r5 / l), g * ((1.0f - u) + u * r6 / l), g * ((1.0f - u) + u * r7 / l),
                     g * ((1.0f - u) + u / l))};
}

uint64_t ghostTargetEnergy(uint64_t flaremapEnergy, float precisionFactor)
{
    // The precision factor scales each side, so the area, and with it the energy, scales by its
    // square. A factor of 0.5 gives a quarter of the flaremap energy.
    return static_cast<uint64_t>(static_cast<double>(flaremapEnergy) *
                                 std::pow(static_cast<double>(precisionFactor), 2.0));
}

PolarSize polarSize(uint32_t width, uint32_t height)
{
    // Portrait sizes are turned so that the width is the long side.
    if (width < height)
        std::swap(width, height);
    // For 1920x1080, bit_ceil gives 2048, and the height becomes 2048 / 1920 * 1080 = 1152.
    const int polarWidth = std::max(static_cast<int>(std::bit_ceil(std::max(width, 2u))), 256);
    const long rounded = std::lround(static_cast<float>(polarWidth) / static_cast<float>(std::max(width, 1u)) *
                                     static_cast<float>(height));
    return {polarWidth, static_cast<int>(std::clamp(rounded, 1L, 2048L))};
}

uint32_t scaledSide(uint32_t side, float factor)
{
    // The side is truncated, not rounded: 1920 at factor 0.33 gives 633 from 633.6.
    return static_cast<uint32_t>(static_cast<float>(side) * factor);
}

float ghostKernelBrightness(float defocusAmount)
{
    // Defocus 2 gives 1 / 4 / 10 = 0.025.
    const float reciprocal = 1.0f / (defocusAmount * defocusAmount);
    return static_cast<float>(static_cast<double>(reciprocal) / 10.0);
}
