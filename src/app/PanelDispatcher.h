#pragma once
// The secondary panels of the main interface, drawn each frame before the
// main window in a fixed order. No panel is drawn by the dispatcher yet.

void drawPanels();
