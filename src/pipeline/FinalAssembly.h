#pragma once
// The finished image of a pipeline run.

#include <memory>

class TextureVK;

// "Final Assembly": glow plus the lens dirt lit by the glow ("Lens Dirt
// Brightness") plus the ghosts ("Ghosts Brightness", when "Generate Ghosts"
// is on), tonemapped per channel by the curve of "ACES a" to "ACES e" into
// [0, 1], then, with "Combine with Background", screened over the background.
// Alpha is 1.
void finalAssembly(std::shared_ptr<TextureVK> glow, std::shared_ptr<TextureVK> dirt,
                   std::shared_ptr<TextureVK> ghosts, std::shared_ptr<TextureVK> background,
                   std::shared_ptr<TextureVK> output);
