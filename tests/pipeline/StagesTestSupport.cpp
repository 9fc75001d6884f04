/*
 * Implements the stage-test fixture and its read-back measurements. SetUp returns pipeline
 * parameters to their defaults with a 320 x 180, 16-bit-float project, and render selects an
 * output and runs the pipeline once. The free functions turn a texture into float Pixels and
 * reduce them to a centroid, a brightest texel, an energy or the next texture id.
 */
#include "StagesTestSupport.h"

#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/InputSignature.h"
#include "pipeline/Pipeline.h"

#include <glm/vec2.hpp>

#include <cmath>
#include <type_traits>
#include <variant>

void resetProjectParameters()
{
    // Copies each pipeline parameter's default into its value; ghost-group values are skipped and
    // keep whatever an earlier test left.
    for (ParameterVariant& parameter : pipelineParameterManager->collectParameters()) {
        std::visit(
            [](auto& pointer) {
                using Value = std::decay_t<decltype(pointer->value)>;
                if constexpr (!std::is_same_v<Value, GhostGroup>)
                    pointer->value = pointer->defaultValue;
            },
            parameter);
    }
}

void StagesTest::SetUp()
{
    gputest::GpuTest::SetUp();
    resetProjectParameters();
    setResolution(320, 180);
    setHighBitDepth(false);
    getAppState().renderContinuously = false;
    // Results an earlier test kept would be published without the work a
    // test counts or looks at.
    forgetReusedResults();
}

void StagesTest::TearDown()
{
    // High bit depth is a GUI parameter, outside what resetProjectParameters touches, so it is
    // switched off here as well as in SetUp.
    setHighBitDepth(false);
    gputest::GpuTest::TearDown();
}

void StagesTest::render(OutputSelection output)
{
    pipelineParameterManager->outputSelection->value = output;
    getAppState().renderRequested = true;
    runPipeline();
}

void StagesTest::setResolution(int width, int height)
{
    pipelineParameterManager->projectResolution->value = {width, height, false};
}

void StagesTest::setHighBitDepth(bool on)
{
    guiParameterManager->highBitDepth->value = on;
}

Pixels readPixels(const std::shared_ptr<TextureVK>& texture)
{
    // Any format other than 8-bit RGBA goes through download; 8-bit bytes are divided by 255, so a
    // byte of 200 reads as about 0.784.
    if (texture->getFormat() != VK_FORMAT_R8G8B8A8_UNORM)
        return download(texture);
    Pixels pixels(texture->getWidth(), texture->getHeight());
    std::vector<uint8_t> bytes(pixels.values.size() * 4);
    EXPECT_TRUE(texture->getData8Bit(bytes.data(), bytes.size()));
    for (size_t i = 0; i < pixels.values.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            pixels.values[i][c] = static_cast<float>(bytes[i * 4 + static_cast<size_t>(c)]) / 255.0f;
    }
    return pixels;
}

glm::dvec2 brightnessCentroid(const Pixels& pixels)
{
    glm::dvec2 sum(0.0);
    double total = 0.0;
    for (uint32_t y = 0; y < pixels.height; ++y) {
        for (uint32_t x = 0; x < pixels.width; ++x) {
            const glm::vec4& v = pixels.at(x, y);
            const double weight = static_cast<double>(v.r) + v.g + v.b;
            sum += weight * glm::dvec2(x, y);
            total += weight;
        }
    }
    // Weights are red + green + blue and may be negative; texels at x 0 and 2 with weights 1 and 3
    // give (0 + 6) / 4 = 1.5, and a total of zero or less returns (-1, -1).
    return total > 0.0 ? sum / total : glm::dvec2(-1.0);
}

glm::ivec2 brightestTexel(const Pixels& pixels)
{
    glm::ivec2 best(-1);
    float bestValue = -1.0f;
    for (uint32_t y = 0; y < pixels.height; ++y) {
        for (uint32_t x = 0; x < pixels.width; ++x) {
            const glm::vec4& v = pixels.at(x, y);
            // The strict comparison keeps the first texel in row order on ties; if no sum exceeds
            // -1, the result stays (-1, -1).
            if (v.r + v.g + v.b > bestValue) {
                bestValue = v.r + v.g + v.b;
                best = glm::ivec2(x, y);
            }
        }
    }
    return best;
}

uint64_t cpuEnergy(const Pixels& pixels)
{
    uint64_t energy = 0;
    for (const glm::vec4& v : pixels.values) {
        // Red, green and blue of 0.5, 0.25 and 0 give 0.25 * 100 = 25; a mean of 0.004 truncates
        // to 0, and negative means add nothing.
        const float mean = (v.r + v.g + v.b) / 3.0f * 100.0f;
        if (mean > 0.0f)
            energy += static_cast<uint64_t>(mean);
    }
    return energy;
}

int nextTextureId()
{
    // The probe texture's id plus one; each call uses up an id of its own.
    return makeTexture(1, 1, false, VK_FORMAT_R8G8B8A8_UNORM)->getId() + 1;
}
