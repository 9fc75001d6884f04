#pragma once
// The preset browser ("Ghost Presets"): single preset ghosts with a live
// preview of the chosen one, added to the project by button, context menu or
// by dragging into the ghosts overview; or preset groups, used instead of the
// current group or appended to it.

#include <memory>

class TextureVK;

void drawGhostPresetList();
void drawGhostGroupPresetList();

// The texture of the ghost template at "Currently Selected Ghost Template",
// or null when that index holds no template.
std::shared_ptr<TextureVK> getSelectedPresetTexture();
