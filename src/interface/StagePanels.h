#pragma once
// The settings of each pipeline stage: its parameter group, drawn by one
// recursive walk in which a few parameters get a richer control or decide
// which sub-groups show, and below it the stage's current output, so that a
// change is seen right under the control that made it.

#include <memory>
#include <string>
#include <vector>

class ParameterManager;
class TextureVK;

// Draws the group's own parameters in their order, then its shown sub-groups.
void drawParameterGroup(std::shared_ptr<ParameterManager> group, bool showName);

// The "Generate Ghosts" switch in its box, with the save button at its right
// while ghosts are generated.
void drawGenerateGhostsBox();

// Writes every ghost of the current group and the group itself as presets,
// each with its picture. A name that is not a plain file name writes
// nothing of its own and is reported; the others are still saved.
void saveAllGhostsAsPresets();

// The tone curve of the ACES parameters, sampled from 0 in steps of
// maximum / 100 while below maximum; empty for a maximum of 0 or less.
std::vector<float> tonemappingCurve(float a, float b, float c, float d, float e, float maximum);

// The stage panels. Those that return bool return the click result of the
// texture view they show.
bool drawBackgroundSettings();
bool drawCameraSettings();
bool drawFlareGenerationSettings();
bool drawFlaremapSettings();
bool drawGlowSettings();
void drawLensDirtSettings();
void drawGhostsSettings();
bool drawCompositeSettings();
