#pragma once
// Stored renders of every output of the default project at a small
// resolution, and their comparison with fresh renders. The stored files were
// written once by glimmerdrome_referencegen from the engine as it stood
// before the render-speed work, so that reuse of unchanged work, merged
// passes and cheaper dispatches are held to the results the plain engine
// gave, within floating-point rounding.
//
// File layout (little-endian): "GDRF", then uint32 version, width, height,
// source width, source height, block size, then width x height RGBA half
// floats, first row first.

#include "core/Enumerations.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int referenceProjectWidth = 192;
inline constexpr int referenceProjectHeight = 108;
// Outputs larger than this many pixels are stored as means of square blocks
// (the 1024 x 1024 lens-sized outputs as 128 x 128) to keep the files small.
inline constexpr uint64_t referenceMaximumPixels = 192 * 108;

struct ReferenceImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t blockSize = 1;
    std::vector<float> values; // RGBA, first row first
};

// A stored render: one output, at the defaults or with one parameter changed.
struct ReferenceCase {
    std::string stem; // file name without extension
    OutputSelection output;
    // Sets the changed parameter, as a host would, and returns what puts it
    // back; empty for the defaults.
    std::function<std::function<void()>()> change;
};

// The file stem of an output at the defaults: its name, spaces as '_'.
std::string referenceStem(OutputSelection output);

// Every output at the defaults, then one parameter each of the camera, the
// flare, the lens dirt and the first ghost changed.
std::vector<ReferenceCase> referenceCases();

// Every project parameter but the ghost group at its default, the reference
// resolution, "High Bit Depth" off and no continuous rendering.
void prepareReferenceProject();

// Requests a render of the output, runs the pipeline and waits for the device.
void renderReferenceOutput(OutputSelection output);

// Level 0 of the output's texture, reduced to at most referenceMaximumPixels;
// empty (with the reason on stderr) when it cannot be read.
std::optional<ReferenceImage> captureReferenceOutput(OutputSelection output);

// Means of square blocks of the smallest power-of-two side that brings the
// image within referenceMaximumPixels; a remainder of rows or columns is
// left out.
ReferenceImage reduceForReference(const std::vector<float>& rgba, uint32_t width, uint32_t height);

std::filesystem::path referenceFile(const std::filesystem::path& directory, const std::string& stem);
bool writeReference(const std::filesystem::path& file, const ReferenceImage& image);
std::optional<ReferenceImage> readReference(const std::filesystem::path& file);

// Measured per channel: alpha is often a large constant (the ghost sum holds
// the count of ghosts there) that would drown the colours in one sum.
struct ReferenceDifference {
    bool sameShape = false;
    bool finite = false;
    std::array<double, 4> errorEnergy{};  // sums of squared differences
    std::array<double, 4> signalEnergy{}; // sums of squared reference values
    // The largest over the channels of error energy over signal energy (the
    // plain error energy for a channel that is black in the reference).
    double relativeError() const;
};

ReferenceDifference compareWithReference(const ReferenceImage& actual, const ReferenceImage& reference);
