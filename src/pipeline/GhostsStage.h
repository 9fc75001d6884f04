#pragma once
// The ghosts stage: the ghost kernel, the ghost flaremap, the ghost preset
// previews and the sum of the visible ghosts of "Ghosts List".

// Builds the ghost kernel (the camera image defocused by a chirp kernel) and
// publishes it.
void prepareGhostFlaremap();

void runGhostsStage();
