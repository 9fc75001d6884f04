#pragma once
// Named operations that change colour values pixel by pixel. Each returns
// true when its draw was submitted; a refused record leaves the output as it
// was.

#include <cstdint>
#include <memory>

class ShaderStorageBufferVK;
class TextureVK;

// "Copy Texture" and "Apply Gamma" serve the texture transfers too and live
// beside them (gpu/TextureOperations.h).

struct Color;

// The in-place operations below leave their texture as it was when refused.

// "Change Brightness": red, green and blue times the factor; alpha 1.
bool changeBrightness(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float factor);

// "Change brightness": all four channels times the factor, in place.
bool changeBrightnessInPlace(std::shared_ptr<TextureVK> texture, float factor);

// "Colorize": red, green and blue times the colour's; alpha 1.
bool colorize(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, Color color);

// "Multiply Textures": the product of the two samples, all four channels.
bool multiplyTextures(std::shared_ptr<TextureVK> first, std::shared_ptr<TextureVK> second,
                      std::shared_ptr<TextureVK> output);

// "Apply Circular Mask": red, green and blue fade to 0 towards the ellipse
// that touches the middles of the four edges, over the outer `smoothness`
// of the radius; alpha kept.
bool applyCircularMask(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float smoothness);

// "Add Texture to Base": the base plus the texture, all four channels, in
// place; with `clearBase` the base is first cleared to (0, 0, 0, 1).
bool addTextureToBase(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> textureToAdd, bool clearBase);

// "Distribute R to RGB": green and blue take the red channel, in place.
bool distributeRToRGB(std::shared_ptr<TextureVK> texture);

// "Get Texture Energy": the sum over the pixels of the mean of red, green and
// blue in hundredths, truncated per pixel (a white pixel counts 100, a
// negative mean 0). Waits for the result. 0 when the measurement is refused.
uint64_t getTextureEnergy(std::shared_ptr<TextureVK> texture);
// The same measurement in two steps, for a caller that reads the sum later
// or not at all: "Get Texture Energy" queued without a wait into `buffer`
// (made on the first call; no other work may use it until the sum is read
// or the device was idle), false when refused; and the sum of the last
// measurement queued into it, which waits for it.
bool queueTextureEnergy(std::shared_ptr<TextureVK> texture, std::shared_ptr<ShaderStorageBufferVK>& buffer);
uint64_t readTextureEnergy(ShaderStorageBufferVK& buffer);

// Scales the texture in place (alpha included) so that its energy becomes
// about `target`. A black texture (energy 0) has no brightness to scale and
// is left unchanged.
void normalizeBrightness(std::shared_ptr<TextureVK> texture, uint64_t target);
