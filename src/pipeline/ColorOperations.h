#pragma once
// Named operations that change colour values pixel by pixel.

#include <memory>

class TextureVK;

// "Copy Texture": the input drawn over the whole output, at the output's size
// and in its format.
void copyTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Apply Gamma": red, green and blue raised to the power gamma; alpha kept.
void applyGamma(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float gamma);
