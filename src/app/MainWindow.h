#pragma once
// The one full-screen window of the main interface. For now it holds the
// current output: the texture of "Output Selection", as large as fits.

void drawMainWindow();
