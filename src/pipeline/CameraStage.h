#pragma once
// Stage 1: the camera's opening (aperture x lens mask x turned lens texture,
// curved), published with its lens mask.

#include <memory>

class InputSignature;
class TextureVK;

// The stage's own render targets, kept between runs at the lens image's size.
extern std::shared_ptr<TextureVK> cameraLensTexture;
extern std::shared_ptr<TextureVK> cameraLensMaskTexture;
extern std::shared_ptr<TextureVK> cameraTexture;

// The lens image the stage draws from: the override, else the chosen image of
// the lens-texture folder, else (no image at all) the missing-texture icon.
std::shared_ptr<TextureVK> chooseLensTexture();

// Runs the stage, or republishes the kept camera and lens mask when their
// inputs (the camera parameters, the lens image, the working format) are
// those they were made from.
void runCameraStage();

// The inputs of the published camera image and lens mask; changing when the
// published slot is not this stage's own texture.
InputSignature cameraSignature();
InputSignature lensMaskSignature();
