#pragma once
// The grid of the project's ghosts in the Ghosts stage panel: pick the ghost
// whose settings show below, reorder by dragging, drop presets in,
// duplicate, save, hide, delete, and send one ghost alone to the output.
// Edits are applied in the frame they are made; the grid keeps nothing
// between frames.

// Draws at the cursor of the current window.
void drawGhostsOverview();
