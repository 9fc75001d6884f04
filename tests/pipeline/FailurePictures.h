#pragma once
// The files a person looks at when a GPU result differs from what it was
// compared with: the result, the expected image and, when their shapes
// agree, their difference scaled so that the largest difference is white.
// PNG files of RGB clamped to [0, 1] (alpha is left out, as it may hold a
// large constant), written into a folder of the build's test output.

#include <cstdint>
#include <string>
#include <vector>

// Writes the pictures of two RGBA images (four floats a pixel, first row
// first) as <name>-actual, <name>-expected and <name>-difference in the
// folder `folder` of the test output; returns lines naming the files.
std::string writeFailurePictures(const std::string& folder, const std::string& name, uint32_t actualWidth,
                                 uint32_t actualHeight, const std::vector<float>& actual, uint32_t expectedWidth,
                                 uint32_t expectedHeight, const std::vector<float>& expected);
