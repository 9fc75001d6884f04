#pragma once
// Named operations that move pixels instead of changing their colours. Each
// draws its input into its output and returns true when the draw was
// submitted; a refused record leaves the output as it was. Operations that
// may leave parts of the output uncovered clear it to (0, 0, 0, 1) first.

#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

class TextureVK;

// The per-axis size of the drawn square relative to the output.
struct SquareRatios {
    float widthRatio = 0.0f;
    float heightRatio = 0.0f;
};

// Fitted inside the output with the aspect ratio kept: the larger ratio is 1.
SquareRatios fittedRatios(uint32_t inputWidth, uint32_t inputHeight, uint32_t outputWidth, uint32_t outputHeight);
// One input pixel per output pixel.
SquareRatios placedRatios(uint32_t inputWidth, uint32_t inputHeight, uint32_t outputWidth, uint32_t outputHeight);

// "Transform Texture Affine": the input drawn through the model matrix.
bool transformTextureAffine(std::shared_ptr<TextureVK> input, glm::mat4 matrix, std::shared_ptr<TextureVK> output);

// "Rotate 90 Degrees": a quarter turn, clockwise as seen with the first row
// at the top, anticlockwise when `inverse`. Covers the whole output.
bool rotate90Degrees(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, bool inverse);

// "Scale Geometric": scaled about the centre; the brightness is divided by
// the change of area so that the picture's sum stays. Alpha becomes 1.
bool scaleGeometric(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float scaleX, float scaleY);

// "Transform Lens Texture": turned clockwise by "Lens Texture Rotation".
bool transformLensTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Scale To Resolution": fitted into the output, centred, aspect ratio kept.
bool scaleToResolution(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Place Inside Texture": centred at its own pixel size; the surroundings are
// cleared (Clip, and any unknown extension) or filled by the Repeat, Extend
// or Mirror mesh.
bool placeInsideTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, int extension);

// "Distort Texture": radial lens distortion (barrel for a positive amount,
// pincushion for a negative one) that keeps the total brightness. Alpha
// becomes 1. An unknown extension is refused.
bool distortTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, int extension,
                    float distortionAmount);

// "Undistort Texture": undoes the geometry of "Distort Texture" with the same
// amount. Alpha becomes 1.
bool undistortTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float distortionAmount);
