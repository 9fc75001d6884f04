#pragma once
// While files are dragged over the window, an overlay fades in over the
// whole interface with one target box per replaceable input texture (at full
// strength at once while the files are held over the window as a drag, since
// a system that reports the drop only when it happens leaves no time to fade);
// a drop on a box loads the first file into that texture and turns its override
// on. Never shown in the plug-in edition, where host layers are the
// overrides.

#include "parameters/OverridableTextures.h"

#include <imgui.h>

#include <cstdint>
#include <memory>

class TextureVK;

void drawFileDropOverlay();
// One target box in a cell of cellSize; the top row's boxes sit at the
// bottom of their cells so that the rows meet in the middle.
void drawFileDropTarget(OverridableTextures type, ImVec2 cellSize, bool bottomRow);
// The texture a box shows: the background itself, else the output of the
// stage that the texture feeds.
std::shared_ptr<TextureVK> overridableTextureToStagePreview(OverridableTextures type);

// The overlay's opacity at now, 0 to 1: fading in over 0.3 s after files
// entered the window, out over 0.3 s after they left, were dropped or
// Escape was pressed.
float fileDropFade(int64_t now);
