#pragma once
// The product logo drawn centred in the space left in a window (About panel)
// and the loading bar made of the two loading logos (loading screen).

#include <imgui.h>

// A picture fitted into a region: a margin of 5% of the region's width on
// every side, the picture as large as fits inside at its aspect ratio
// (width / height), centred. `offset` is from the region's top-left corner.
struct FittedImage {
    ImVec2 offset;
    ImVec2 size;
};
FittedImage fitImage(ImVec2 region, float aspect);

// The two parts of the loading bar: the loaded fraction of the filled logo
// on the left, the rest of the outlined logo beside it, without a gap.
struct SplitImage {
    ImVec2 filledOffset, filledSize, filledUv0, filledUv1;
    ImVec2 outlineOffset, outlineSize, outlineUv0, outlineUv1;
};
// `fraction` is clamped to 0..1.
SplitImage splitImage(ImVec2 region, float aspect, float fraction);

// Draws `logoImage` fitted into the available content region. A logo that
// failed to load draws nothing.
void drawCenteredLogo();
// Draws the loading bar for a fraction of 0..1 in the available content
// region, sized by the outlined logo's aspect ratio.
void drawSplitImage(float fraction);
