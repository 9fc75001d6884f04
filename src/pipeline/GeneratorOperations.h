#pragma once
// Named operations that create images: the aperture, the lens mask, the
// flare's colour palette, the chirp kernel of the ghost texture, the
// flaremap (generated or taken from the background), the particle layer of
// the lens dirt and the lens-dirt kernel. Each draws the whole output.

#include <memory>
#include <vector>

class TextureVK;

// "Aperture Blades" beyond this many are drawn as this many: every blade is
// a loop step in every pixel, and a polygon of so many blades is a circle.
constexpr int maxApertureBlades = 1000;
// Particle counts beyond this are drawn as this many, for the same reason.
constexpr int maxParticles = 100000;
// The smallest "Flaremap Size" drawn; smaller sizes would make the spot's
// brightness (1 / size^2) run away.
constexpr float minFlaremapSize = 0.005f;
// The smallest radius of the flaremap's spot in pixels. The spot is sampled
// at pixel centres: a smaller one may fall between them and vanish, or light
// a single pixel at its peak brightness, so its energy would swing from
// nothing to double with its position. From this radius on it stays within
// about 1% of the spot's true energy wherever it lies.
constexpr float minFlaremapPixelRadius = 2.0f;

// The settings of one particle layer, as the caller fills them.
struct ParticleSettings {
    int particles = 0;       // number of particles drawn
    float brightness = 0.0f; // factor on the summed result
    int gamma = 1;           // exponent on each particle's random brightness
    float size = 1.0f;       // larger is bigger
    int seed = 0;            // first random seed
};

// "Generate Aperture": the polygonal opening of "Aperture Blades" blades,
// turned by "Aperture Rotation" degrees, edges softened by "Aperture Blending".
void generateAperture(std::shared_ptr<TextureVK> output);

// "Generate Lens Mask": a soft disc of radius "Lens Texture Mask Size" whose
// rim is "Lens Texture Mask Blending" wide.
void generateLensMask(std::shared_ptr<TextureVK> output);

// "Generate Color Palette": the flare's colours from "Flare Primary Color",
// "Flare Secondary Color", "Flare Interpolate Colors Directly" and "Flare
// Interpolation Bias".
void generateColorPalette(std::shared_ptr<TextureVK> output);

// "Generate Chirp Kernel": rings from "Ghost Texture Ringing" and "Ghost
// Texture Ringing Distribution".
void generateChirpKernel(std::shared_ptr<TextureVK> output);

// "Generate Flaremap": one spot of light at "Flaremap Position" with the
// radius "Flaremap Size" (at least minFlaremapSize and minFlaremapPixelRadius
// pixels of the output).
void generateFlaremap(std::shared_ptr<TextureVK> output);

// "Flaremap From Background": the input's colours that pass "Flaremap
// Threshold" with "Flaremap Smoothness"; alpha kept.
void flaremapFromBackground(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Particle System": scattered copies of the textures of the list (the first
// eight are used). Fewer than eight are padded with black textures of this
// operation's own, so that every sampler of the shader is bound; an empty
// list is reported and draws a layer without particles. Each fragment adds
// only the particles listed for its tile by "Bin Particles", in the order of
// the full loop, so the layer is the full loop's to the bit.
void particleSystem(std::vector<std::shared_ptr<TextureVK>> textures, std::shared_ptr<TextureVK> output,
                    ParticleSettings settings);

// "Particle System" with every fragment looping over every particle, as a
// tile whose list overflows does: the reference of the tiled layer.
void particleSystemFullLoop(std::vector<std::shared_ptr<TextureVK>> textures, std::shared_ptr<TextureVK> output,
                            ParticleSettings settings);

// "Create Lens Dirt Kernel": the lens texture, lit by the flared image by
// "Lens Dirt Glow Influence" and vignetted by "Lens Dirt Kernel Vignette".
void createLensDirtKernel(std::shared_ptr<TextureVK> lensTexture, std::shared_ptr<TextureVK> flaredTexture,
                          std::shared_ptr<TextureVK> output);
