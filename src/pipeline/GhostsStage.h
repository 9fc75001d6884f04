#pragma once
// The ghosts stage: the ghost kernel, the ghost flaremap, the ghost preset
// previews and the sum of the visible ghosts of "Ghosts List".

#include <cstdint>

class InputSignature;

// Builds the ghost kernel (the camera image defocused by a chirp kernel) and
// publishes it; republishes the kept one when its inputs (the camera
// image's, the ghost texture parameters, "Prevent Tiling", the working
// format) are those it was made from.
void prepareGhostFlaremap();

// The inputs of the published ghost kernel; changing when the slot holds a
// texture not made by prepareGhostFlaremap.
InputSignature ghostKernelSignature();

// The inputs of the published ghost flaremap (the flaremap at the ghost
// precision); changing when the slot holds a texture the stage did not make.
InputSignature ghostFlaremapSignature();

void runGhostsStage();

// A side of the ghost textures: the source side times a precision factor,
// truncated.
uint32_t scaledSide(uint32_t side, float factor);

// The brightness that makes up for the spread of the defocus kernel.
float ghostKernelBrightness(float defocusAmount);
