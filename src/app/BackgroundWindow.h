#pragma once
// The full-screen picture behind the licence, letter and loading screens,
// with the small widget of scale and preference buttons at its top left.
// Both draw inside a frame that has begun.

#include <imgui.h>

void drawBackgroundWindow();
// Four icon buttons, one below the other: larger, reset and smaller
// interface scale, and saving the preferences.
void drawTopLeftWidget();

// The part of an image of aspect imageAspect (width / height) that fills a
// region of aspect regionAspect without distortion, as texture coordinates:
// the full width and a centred band of rows when the image is narrower,
// otherwise the full height and a centred band of columns.
struct ImageCrop {
    ImVec2 uv0;
    ImVec2 uv1;
};
ImageCrop cropToFill(float imageAspect, float regionAspect);
