#pragma once
// Compute shaders compiled for the tests only (tests/gpu/shaders).

#include "gpu/EmbeddedResource.h"

namespace testshaders {
// Binding 0: {int width, int height, float scale, float alpha}; binding 1:
// rgba32f storage image, written; binding 999: counter of pixels written.
extern const EmbeddedResource gradientComp;
// The same gradient without binding 999.
extern const EmbeddedResource fillComp;
// Binding 0: {int width, int height}; binding 1: rgba32f base, read and
// written; binding 2: rgba32f addend, read; push constant: float factor.
extern const EmbeddedResource accumulateComp;
} // namespace testshaders
