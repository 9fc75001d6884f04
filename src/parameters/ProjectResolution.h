#pragma once
// The working size an image asks for. Convolution works on at most 4096
// pixels a side, so a larger photograph is scaled down to fit, keeping its
// aspect, and every side is kept within the parameter's own range.

#include "parameters/LinkedPair.h"

inline constexpr int projectResolutionMinimum = 64;
inline constexpr int projectResolutionMaximum = 4096;

// When a side exceeds the maximum, both sides are scaled by one factor so
// that the larger becomes the maximum (the other rounded to the nearest
// integer); then each side is clamped into the range. Not connected.
LinkedPair<int> fitProjectResolution(int width, int height);

// Sets "Project Resolution" through the recorded setter, and its default, to
// the fitted size of an image of width x height; when fitting changed the
// size, one Warning names both sizes. Returns the value set.
LinkedPair<int> setProjectResolutionFromImage(int width, int height);
