/*
 * Writes 8-bit PNG pictures of float RGBA images for inspecting failed comparisons.
 * writeFailurePictures makes the name usable as a file name, then writes the actual and expected
 * images. When their sizes agree, it also writes the absolute difference stretched so its largest
 * colour value is 1. It returns lines naming each file, or noting that a file could not be
 * written.
 */
#include "FailurePictures.h"

#include "gpu/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

std::string writePicture(const std::filesystem::path& folder, const std::string& name, uint32_t width,
                         uint32_t height, const std::vector<float>& rgba, float scale = 1.0f)
{
    // Every byte starts at 255, so alpha is always opaque, and pixels beyond a short rgba vector
    // are white.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4, 255);
    for (size_t i = 0; i < bytes.size() && i < rgba.size(); ++i) {
        if (i % 4 == 3)
            continue;
        // NaN and infinite values are drawn white. A finite 0.5 becomes lround(127.5), which is
        // 128.
        const float value = std::isfinite(rgba[i]) ? std::clamp(rgba[i] * scale, 0.0f, 1.0f) : 1.0f;
        bytes[i] = static_cast<uint8_t>(std::lround(value * 255.0f));
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    if (!writeTextureFile(file, static_cast<int>(width), static_cast<int>(height), 4, bytes.data(), bytes.size()))
        return "(" + file.string() + " could not be written)";
    return file.string();
}

} // namespace

std::string writeFailurePictures(const std::string& folder, const std::string& name, uint32_t actualWidth,
                                 uint32_t actualHeight, const std::vector<float>& actual, uint32_t expectedWidth,
                                 uint32_t expectedHeight, const std::vector<float>& expected)
{
    const std::filesystem::path directory = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / folder;
    std::string stem;
    for (char c : name)
        stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::string text = "\n  actual: " + writePicture(directory, stem + "-actual", actualWidth, actualHeight, actual) +
                       "\n  expected: " +
                       writePicture(directory, stem + "-expected", expectedWidth, expectedHeight, expected);
    // Images of different shapes cannot be subtracted, so only the two pictures are named.
    if (actualWidth != expectedWidth || actualHeight != expectedHeight || actual.size() != expected.size())
        return text;
    std::vector<float> difference(actual.size());
    float largest = 0.0f;
    for (size_t i = 0; i < difference.size(); ++i) {
        difference[i] = std::fabs(actual[i] - expected[i]);
        // Alpha and non-finite differences do not set the scale. A largest difference of 0.25
        // gives a scale of 4.
        if (i % 4 != 3 && std::isfinite(difference[i]))
            largest = std::max(largest, difference[i]);
    }
    // All-equal images keep a scale of 1, so the difference picture is black.
    const float scale = largest > 0.0f ? 1.0f / largest : 1.0f;
    return text + "\n  difference (x" + std::to_string(scale) + "): " +
           writePicture(directory, stem + "-difference", actualWidth, actualHeight, difference, scale);
}
