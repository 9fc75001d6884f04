#pragma once
// Stage 4: the flare placed on every light source, by FFT convolution of the
// brightened, bent and reduced flaremap with the flare.

#include <memory>

class InputSignature;
class TextureVK;

extern std::shared_ptr<TextureVK> glowInputTexture;
extern std::shared_ptr<TextureVK> glowConvolvedTexture;
extern std::shared_ptr<TextureVK> glowTexture;

// The glow layer is this much brighter than the flaremap it comes from.
constexpr float glowBrightnessScale = 14.0f;

// The inputs of the published glow; changing when the slot holds a texture
// the stage did not make.
InputSignature glowSignature();

void runGlowStage();
