#pragma once
// One ghost from the ghost flaremap: masked, pulled towards the centre,
// distorted, optionally scattered into copies, convolved with the ghost
// kernel (plainly or in polar coordinates), then masked, shaped, tinted and
// placed. The result lives in the ghost's entry of the ghost texture map.

#include "core/Color.h"

#include <cstdint>
#include <memory>

class Ghost;
class InputSignature;
class TextureVK;

// The target energy of the ghost being rendered while "Advanced Deflicker"
// is on. 64 bits, as the energy measurements themselves: a bright flaremap
// at full precision passes the 32-bit range.
extern uint64_t ghostEnergy;

void renderGhost(const Ghost& ghost);

// The ghost's scattered copies of `input` summed into `output` (same size).
void generateMultiFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// Like the plain convolution, but around the image centre: the base goes to
// polar coordinates, is convolved there and comes back. Base, kernel and
// output must not be pooled textures. The kernel's signature, when given,
// lets the convolution keep the kernel's spectrum.
void convolvePolar(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> kernel,
                   std::shared_ptr<TextureVK> output, int channels, float kernelSizeX, float kernelSizeY,
                   float stretching, int extension, const InputSignature* kernelSignature = nullptr);

// Where and how bright one scattered copy of a multi ghost is drawn: the
// flaremap scaled by `scale` about the centre (negative: through it), tinted
// by `tint`. Copy i of the ghost's "Multi Ghost Count".
struct MultiGhostCopy {
    float scale = 1.0f;
    Color tint;
};
MultiGhostCopy multiGhostCopy(const Ghost& ghost, int index);

// The energy a ghost is normalised to under "Advanced Deflicker" when it has
// no outside mask: the flaremap's, scaled by the area factor of the ghost
// precision. 64 bits: a bright flaremap passes the 32-bit range.
uint64_t ghostTargetEnergy(uint64_t flaremapEnergy, float precisionFactor);

// The size of the polar image for a working image of that size (turned first
// when taller than wide): the next power of two of the width, at least 256,
// and the height in the image's proportion, at most 2048.
struct PolarSize {
    int width = 0;
    int height = 0;
};
PolarSize polarSize(uint32_t width, uint32_t height);

// A value in [a, b) that depends on the seed alone: the first output of a
// freshly seeded 32-bit Mersenne Twister.
float randomFloat(float a, float b, int seed);
