#pragma once
// Named operations that split an image into rainbow-tinted copies, as a lens
// disperses light.

#include <memory>

class TextureVK;

// Iteration counts beyond this are drawn with this many copies: every copy
// is a sample per direction in every pixel.
constexpr int maxDispersionIterations = 10000;

// "Dispersion": `iterations` copies per direction, pulled towards the centre
// (type Radial) or shifted along the directions of the `DispersionType`, by
// up to `amount`, tinted from red through the spectrum as far as
// `saturation` goes, and averaged. A type outside the enumeration is
// reported and averages unshifted tinted copies.
void dispersion(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float amount, float saturation,
                int iterations, int type);

// "Discometry": 100 copies turned through +-"Flare Discometry Amount" radians,
// each under one hue of the circle shifted by "Flare Discometry Offset".
void discometry(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);
