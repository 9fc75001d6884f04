#pragma once
// What the stage tests share: a fixture that starts every test from the
// default project (a small resolution), rendering one output,
// and measurements on read-back pixels.

#include "support/GpuTestEnvironment.h"

#include "core/Enumerations.h"
#include "pipeline/TexturePixels.h"

#include <glm/vec2.hpp>

#include <memory>

class TextureVK;

class StagesTest : public gputest::GpuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Requests a render of that output and runs the pipeline once.
    static void render(OutputSelection output);
    static void setResolution(int width, int height);
    static void setHighBitDepth(bool on);
};

// Level 0 of any working format as floats (8-bit values scaled to [0, 1]).
Pixels readPixels(const std::shared_ptr<TextureVK>& texture);

// Sets every project parameter but the ghost group to its default.
void resetProjectParameters();

// Brightness-weighted centre of the red, green and blue sum, in texel
// indices (texel (i, j) counts at (i, j)).
glm::dvec2 brightnessCentroid(const Pixels& pixels);
// The texel of the largest red + green + blue.
glm::ivec2 brightestTexel(const Pixels& pixels);
// The energy as the engine measures it: per pixel the mean of red, green and
// blue in hundredths, truncated, summed.
uint64_t cpuEnergy(const Pixels& pixels);

// The id the next texture will take: made and dropped on the spot.
int nextTextureId();
