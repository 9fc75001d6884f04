#pragma once
// Stage 5: the dirt on the front lens (generator), and the dirt defocused as
// an out-of-focus lens shows it, lit by the glow (defocus).

#include <memory>

class TextureVK;

extern std::shared_ptr<TextureVK> lensDirtTexture;
extern std::shared_ptr<TextureVK> lensDirtKernelTexture;
extern std::shared_ptr<TextureVK> lensDirtDistortedTexture;
extern std::shared_ptr<TextureVK> lensDirtConvolvedTexture;
extern std::shared_ptr<TextureVK> lensDirtDefocusTexture;

// The brightness factor that restores the defocused dirt after a convolution
// with a kernel of this size.
float lensDirtDefocusBrightness(float scaleX, float scaleY);

void runLensDirtGeneratorStage();
void runLensDirtDefocusStage();
