#pragma once
// Named operations that change colour values pixel by pixel. Each returns
// true when its draw was submitted; a refused record leaves the output as it
// was.

#include <memory>

class TextureVK;

// "Copy Texture": the input drawn over the whole output, at the output's size
// and in its format.
bool copyTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Apply Gamma": red, green and blue raised to the power gamma; alpha kept.
bool applyGamma(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float gamma);
