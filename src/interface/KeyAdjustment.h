#pragma once
// Changing a number while a key is held, at a rate that follows the frame
// time rather than the frame count.

#include <SDL_scancode.h>

template <class T>
class Parameter;

// While key is down, step is not 0 and Ctrl, Shift and Alt are held exactly
// as given: value + step x frame seconds x 900, through the recorded setter,
// then clamped into the parameter's range. A run of frames with the key held
// is one undo entry.
void adjustWhileKeyDown(Parameter<float>& parameter, float step, SDL_Scancode key, bool ctrl, bool shift, bool alt);
