// Every operation over its parameter range (the ends, exact 0 and beyond) on
// black, white, negative and very large texels, in both working formats and
// from a 32-bit input into a 16-bit output: no result may hold a NaN or an
// infinity.

#include "SweepPatterns.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/GeometricOperations.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sweep;

// These are the textures each case gets. Input and second share the input format and output has
// the output format. Only Multiply Textures reads second.
struct SweepTextures {
    std::shared_ptr<TextureVK> input;
    std::shared_ptr<TextureVK> second;
    std::shared_ptr<TextureVK> output;
};

// One swept operation with one fixed parameter value, named so that a failure trace shows which
// case it was.
struct SweepCase {
    std::string name;
    // Runs the operation and names the texture it wrote.
    std::function<std::shared_ptr<TextureVK>(const SweepTextures&)> run;
};

// Builds the whole sweep once. Each closure captures its parameter by value, so the same list runs
// against every format combination and pattern pair.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    auto add = [&](std::string name, std::function<std::shared_ptr<TextureVK>(const SweepTextures&)> run) {
        cases.push_back({std::move(name), std::move(run)});
    };

    // Geometric operations.
    for (float scale : {0.0f, 1.0f, 0.5f}) {
        // A scale of 0 gives a singular matrix that collapses the picture, 1 the identity and 0.5
        // a shrink, while z always stays 1.
        glm::mat4 matrix = glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1.0f));
        add("Transform Texture Affine " + number(scale), [=](const SweepTextures& t) {
            transformTextureAffine(t.input, matrix, t.output);
            return t.output;
        });
    }
    for (bool inverse : {false, true}) {
        add(std::string("Rotate 90 Degrees ") + (inverse ? "inverse" : "forward"), [=](const SweepTextures& t) {
            rotate90Degrees(t.input, t.output, inverse);
            return t.output;
        });
    }
    // The pairs run from zero through vanishing factors (1e-20, 1e-6) to a mirrored x of -1 and an
    // enlargement by 4.
    const std::pair<float, float> scales[] = {{0.0f, 0.0f}, {1e-20f, 1e-20f}, {1e-6f, 1e-6f}, {0.07f, 0.07f},
                                              {1.0f, 1.0f}, {-1.0f, 2.0f},    {4.0f, 4.0f}};
    for (auto [x, y] : scales) {
        add("Scale Geometric " + number(x) + " " + number(y), [=](const SweepTextures& t) {
            scaleGeometric(t.input, t.output, x, y);
            return t.output;
        });
    }
    for (int degrees : {0, 45, 360}) {
        add("Transform Lens Texture " + std::to_string(degrees), [=](const SweepTextures& t) {
            // The lens rotation is a project parameter, not an argument. The case sets it, runs,
            // and then puts the saved value back so that later cases and tests see the project
            // unchanged.
            auto& rotation = pipelineParameterManager->camera->lens->lensTextureRotation;
            const int saved = rotation->value;
            rotation->setValueUnrecorded(degrees);
            transformLensTexture(t.input, t.output);
            rotation->setValueUnrecorded(saved);
            return t.output;
        });
    }
    add("Scale To Resolution", [](const SweepTextures& t) {
        scaleToResolution(t.input, t.output);
        return t.output;
    });
    for (int extension : {0, 1, 2, 3, 7}) {
        add("Place Inside Texture " + std::to_string(extension), [=](const SweepTextures& t) {
            placeInsideTexture(t.input, t.output, extension);
            return t.output;
        });
    }
    // The amounts of all callers lie within -0.6 to 3; -2 lies far beyond,
    // where 1 + k r turns negative inside the picture.
    for (float amount : {-2.0f, -0.6f, -0.4f, 0.0f, 1.4f, 3.0f}) {
        for (int extension : {0, 1, 2, 3}) {
            add("Distort Texture " + std::to_string(extension) + " " + number(amount), [=](const SweepTextures& t) {
                distortTexture(t.input, t.output, extension, amount);
                return t.output;
            });
        }
        add("Undistort Texture " + number(amount), [=](const SweepTextures& t) {
            undistortTexture(t.input, t.output, amount);
            return t.output;
        });
    }

    // Colour and compositing operations.
    for (float factor : {0.0f, 1.0f, -1.0f, 1.0e6f}) {
        add("Change Brightness " + number(factor), [=](const SweepTextures& t) {
            changeBrightness(t.input, t.output, factor);
            return t.output;
        });
        // The in-place variant writes into input and returns it; its lower-case name keeps it
        // apart from Change Brightness in the trace.
        add("Change brightness " + number(factor), [=](const SweepTextures& t) {
            changeBrightnessInPlace(t.input, factor);
            return t.input;
        });
    }
    // Cases are named by the red component alone, which differs across the three colours (0, 1,
    // 1000). The third colour mixes a huge, a negative and a fractional channel.
    for (Color color : {Color(0, 0, 0, 0), Color(1, 1, 1, 1), Color(1000.0f, -2.0f, 0.5f, 1.0f)}) {
        add("Colorize " + number(color.red), [=](const SweepTextures& t) {
            colorize(t.input, t.output, color);
            return t.output;
        });
    }
    add("Multiply Textures", [](const SweepTextures& t) {
        multiplyTextures(t.input, t.second, t.output);
        return t.output;
    });
    for (float smoothness : {0.0f, 0.5f, 1.0f, 1.5f}) {
        add("Apply Circular Mask " + number(smoothness), [=](const SweepTextures& t) {
            applyCircularMask(t.input, t.output, smoothness);
            return t.output;
        });
    }
    for (bool clearBase : {false, true}) {
        add(std::string("Add Texture to Base ") + (clearBase ? "cleared" : "kept"), [=](const SweepTextures& t) {
            // Output is the base here, so the output pattern is what the input is added onto, once
            // with clearBase false and once with it true.
            addTextureToBase(t.output, t.input, clearBase);
            return t.output;
        });
    }
    add("Distribute R to RGB", [](const SweepTextures& t) {
        distributeRToRGB(t.input);
        return t.input;
    });
    // The energy result is discarded; the check is only that input holds no NaN or infinity after
    // the call.
    add("Get Texture Energy", [](const SweepTextures& t) {
        getTextureEnergy(t.input);
        return t.input;
    });
    // Targets are zero, 100 and 10^12. The operation rewrites input in place, so input is the
    // texture checked.
    for (uint64_t target : {0ull, 100ull, 1'000'000'000'000ull}) {
        add("normalizeBrightness " + std::to_string(target), [=](const SweepTextures& t) {
            normalizeBrightness(t.input, target);
            return t.input;
        });
    }
    return cases;
}

// Fixture that takes its GPU setup from gputest::GpuTest and adds nothing.
class OperationSweepTest : public gputest::GpuTest {};

TEST_F(OperationSweepTest, NoOperationProducesNaNOrInfinity)
{
    const std::vector<SweepCase> cases = sweepCases();
    sweepFormatsAndPatterns<SweepTextures>(
        [](const FormatCombination& combination) {
            return SweepTextures{makeTexture(side, side, false, combination.inputFormat),
                                 makeTexture(side, side, false, combination.inputFormat),
                                 makeTexture(side, side, false, combination.outputFormat)};
        },
        [&](SweepTextures& textures, size_t, const Pattern& input, const Pattern& output) {
            // Each pattern is turned into pixel data once per pair, outside the case loop.
            const Pixels inputPixels = patternPixels(input);
            const Pixels outputPixels = patternPixels(output);
            for (const SweepCase& sweepCase : cases) {
                SCOPED_TRACE(sweepCase.name);
                // Every case uploads all three textures afresh. In-place cases rewrite input and
                // Add Texture to Base rewrites output, so without this a case would start from an
                // earlier case's result.
                upload(textures.input, inputPixels);
                upload(textures.second, inputPixels);
                upload(textures.output, outputPixels);
                std::shared_ptr<TextureVK> written = sweepCase.run(textures);
                // Only finiteness is checked, in whichever texture the case returned, and
                // SCOPED_TRACE adds the case name to any failure.
                EXPECT_TRUE(download(written).allFinite());
            }
        });
}

} // namespace
