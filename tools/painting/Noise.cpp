/*
 * Reads stb_perlin's seeded 3D noise on a plane whose depth comes from the seed. Seeds that agree
 * in their low 8 bits share a permutation and differ only by that depth.
 */
#include "Noise.h"

#include <stb_perlin.h>

Noise::Noise(int seed) : seed(seed & 255), depth(static_cast<float>(seed % 97) * 1.618f + 0.5f)
{
}

float Noise::value(float x, float y) const
{
    return stb_perlin_noise3_seed(x, y, depth, 0, 0, 0, seed);
}

float Noise::fractal(float x, float y, int octaves) const
{
    float sum = 0.0f;
    float amplitude = 1.0f;
    float norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * stb_perlin_noise3_seed(x, y, depth + static_cast<float>(i) * 7.31f, 0, 0, 0, seed);
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps any octave count on one octave's scale, and 1.4 then
    // scales the result.
    return sum / norm * 1.4f;
}
