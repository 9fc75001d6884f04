#pragma once
// The ghosts stage: the ghost kernel, the ghost flaremap, the ghost preset
// previews and the sum of the visible ghosts of "Ghosts List".

#include <cstdint>

// Builds the ghost kernel (the camera image defocused by a chirp kernel) and
// publishes it.
void prepareGhostFlaremap();

void runGhostsStage();

// A side of the ghost textures: the source side times a precision factor,
// truncated.
uint32_t scaledSide(uint32_t side, float factor);

// The brightness that makes up for the spread of the defocus kernel.
float ghostKernelBrightness(float defocusAmount);
