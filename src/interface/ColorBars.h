#pragma once
// Colour parameters are edited with bars of one frame height rather than a
// picker: a hue bar showing the rainbow, and a saturation bar fading from
// white to the full hue. Both work in HSV and keep the colour's value and
// alpha (rgb points to three floats; a fourth is never touched). The hue and
// saturation are remembered in the Dear ImGui context, as its own colour
// edits do, so a grey or black colour keeps the hue the user chose.
//
// Each returns true in every frame in which it changed the colour.

namespace ImGui {

bool HueSlider(const char* label, float* rgb);
bool SaturationSlider(const char* label, float* rgb);
// Saturation on the left, hue on the right, in one group that remembers the
// hue and saturation for both bars; then the label.
bool HueSaturationEdit(const char* label, float* rgb);

} // namespace ImGui
