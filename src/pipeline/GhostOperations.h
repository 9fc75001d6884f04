#pragma once
// Named operations that only ghost rendering uses: the flaremap masks, the
// kernel gradient, the black-hole halo, the centre lines, the final placement
// of a ghost and the polar transform. Each draws its input into its output and
// returns true when the draw was submitted; a refused record leaves the
// output as it was. The ghost's parameters are read at the call.

#include <cstdint>
#include <memory>

class Ghost;
class TextureVK;

// "Apply Outer Mask To Flaremap": keeps the disc of "Ghost Outside Mask Size"
// and darkens what lies outside it.
bool applyOuterMaskToFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Apply Inner Mask To Flaremap": darkens the disc of "Ghost Inside Mask Size"
// and keeps what lies outside it.
bool applyInnerMaskToFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Apply Gradient": the kernel brightened towards the gradient centre, or
// away from it with "Invert Gradient"; alpha 1.
bool applyGradient(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Black Hole Distortion": the image seen from half a texture across the
// centre, weighted towards the middle; alpha 1.
bool blackHoleDistortion(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Apply Radial Displace": the "Ghost Center Lines" streaks and darkening.
bool applyRadialDisplace(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Finalize Ghost": bent, sized, mirrored, moved and tinted; the output is
// cleared first, so what the ghost does not cover stays black.
bool finalizeGhost(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost);

// "Transform Polar": rectilinear to polar coordinates, or back when `inverse`
// (the polar input must then sample with repeat).
bool transformPolar(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, bool inverse);

// The uniform blocks, exposed so that the tests can check what each ghost
// setting turns into.
struct FlaremapMaskUniforms {
    float maskSize;
    float maskSmoothness;
    float aspectRatio;
    uint32_t invertMask;
};
static_assert(sizeof(FlaremapMaskUniforms) == 16);

struct GhostVertexUniforms {
    float aspectRatio;
    float bendingAmount;
    float sizeX;
    float sizeY;
    float offsetX;
    float offsetY;
    uint32_t invertX;
    uint32_t invertY;
};
static_assert(sizeof(GhostVertexUniforms) == 32);

struct GhostFragmentUniforms {
    float brightness;
    float r;
    float g;
    float b;
};
static_assert(sizeof(GhostFragmentUniforms) == 16);

GhostVertexUniforms ghostVertexUniforms(const Ghost& ghost, float aspectRatio);
GhostFragmentUniforms ghostFragmentUniforms(const Ghost& ghost);
