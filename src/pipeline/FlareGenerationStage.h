#pragma once
// Stage 2: the flare, the coloured power spectrum of the camera image.

#include <memory>

class InputSignature;
class TextureVK;

// The stage's result, square, with mip levels.
extern std::shared_ptr<TextureVK> flareTexture;

// The transform works on squares of a power-of-two side from this size up.
constexpr unsigned minimumSpectrumSize = 256;

// The side of the square the camera image is placed in before its transform:
// a power of two that holds both sides, at least minimumSpectrumSize.
int spectrumSize(unsigned cameraWidth, unsigned cameraHeight);

// Runs the stage, or republishes the kept flare when its inputs (the camera
// image's, the flare parameters, the working format) are those it was made
// from.
void runFlareGenerationStage();

// The inputs of the published flare; changing when the slot holds the
// replaced flare image or any texture not this stage's own.
InputSignature flareSignature();
