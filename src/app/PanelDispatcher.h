#pragma once
// The secondary panels of the main interface, drawn each frame before the
// main window in a fixed order.

void drawPanels();
