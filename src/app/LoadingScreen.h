#pragma once
// The loading screen: one frame before each asset-loading step of set-up,
// with the logo filled up to the progress and the step's name.

#include <string>

// Draws and presents one frame, then takes one window event and hands it to
// the interface; closing the window here does not stop loading. fraction is
// 0..1.
void loadingScreenFrame(std::string text, float fraction);
