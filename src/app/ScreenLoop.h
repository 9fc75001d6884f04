#pragma once
// The loop of a screen of its own (licence, letter): whole frames of the
// installed frame callback, each followed by one window event, until the
// screen is done or the window is closed.

#include <functional>

// Before each frame finished() is asked; true ends the loop with true. The
// quit event (the window's close button) hides the window and ends it with
// false. No device idle wait between frames.
bool runScreenLoop(const std::function<bool()>& finished);
