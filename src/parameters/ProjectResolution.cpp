/*
 * Turns an image's pixel size into the project resolution. fitProjectResolution scales and clamps
 * the size; setProjectResolutionFromImage warns about any change and writes the result into the
 * root's projectResolution as both value and default.
 */
#include "parameters/ProjectResolution.h"

#include "core/Messages.h"
#include "parameters/ParameterManagers.h"

#include <algorithm>
#include <cmath>

LinkedPair<int> fitProjectResolution(int width, int height)
{
    double w = width;
    double h = height;
    const double larger = std::max(w, h);
    // Scaling happens only when a side is too large; a small image is never enlarged. The clamp
    // alone lifts short sides, so 30 x 2000 becomes 64 x 2000 and loses its aspect.
    if (larger > projectResolutionMaximum) {
        const double factor = projectResolutionMaximum / larger;
        w = std::round(w * factor);
        h = std::round(h * factor);
    }
    auto clampSide = [](double side) {
        return static_cast<int>(std::clamp(side, double(projectResolutionMinimum), double(projectResolutionMaximum)));
    };
    return LinkedPair<int>(clampSide(w), clampSide(h), false);
}

LinkedPair<int> setProjectResolutionFromImage(int width, int height)
{
    const LinkedPair<int> fitted = fitProjectResolution(width, height);
    // Compared with the input, so an image already within range sends no Warning.
    if (fitted.first != width || fitted.second != height) {
        sendMessage(Warning, "Project Resolution",
            "The image is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, outside the working range of " + std::to_string(projectResolutionMinimum) + " to " +
                std::to_string(projectResolutionMaximum) + " pixels a side: the resolution is set to " +
                std::to_string(fitted.first) + " x " + std::to_string(fitted.second) + ".");
    }
    const auto& resolution = pipelineParameterManager->projectResolution;
    resolution->setValue(fitted);
    resolution->defaultValue = fitted;
    return fitted;
}
