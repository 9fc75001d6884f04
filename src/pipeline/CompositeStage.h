#pragma once
// Stage 7: the final image from the glow, the lens dirt, the ghosts and the
// background.

#include <memory>

class TextureVK;

extern std::shared_ptr<TextureVK> compositeTexture;

void runCompositeStage();
