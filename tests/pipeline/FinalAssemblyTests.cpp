// The final assembly against a CPU model of its sum, tonemap and screen
// blend, with the tonemap's published values and its guarded corners.

#include "ScopedParameter.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FinalAssembly.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

// Coefficients of the curve x(ax + b) / (x(cx + d) + e); AssemblySettings writes them into the
// parameters, so the GPU and the model use the same numbers.
struct Curve {
    float a = 2.51f;
    float b = 0.03f;
    float c = 2.43f;
    float d = 2.35f;
    float e = 0.14f;
};

// Negative light is clamped to 0 first; the test !(denominator > 0) returns black for a zero
// denominator (x = 0 with e = 0) and for NaN, and the result is clamped to [0, 1]. At x = 1 with
// the defaults: 2.54 / 4.92 = 0.5163.
double tonemapModel(double x, const Curve& k)
{
    x = std::max(x, 0.0);
    double denominator = x * (k.c * x + k.d) + k.e;
    if (!(denominator > 0.0))
        return 0.0;
    return std::clamp(x * (k.a * x + k.b) / denominator, 0.0, 1.0);
}

// Field order matters: the cases below build it positionally as dirt, ghost, curve, ghosts,
// background.
struct Settings {
    float dirtBrightness = 2.0f;
    float ghostBrightness = 1.0f;
    Curve curve;
    bool ghosts = true;
    bool background = false;
};

// Models the sum, tonemap and screen in that order; e.g. glow 1, dirt 0.5 and dirt brightness 2
// give light 2 before the ghosts are added.
glm::vec3 assemblyModel(glm::vec3 glow, glm::vec3 dirt, glm::vec3 ghosts, glm::vec3 background, const Settings& s)
{
    // Dirt scales the glow, so with black glow dirt contributes nothing whatever its value.
    glm::vec3 light = glow + dirt * glow * s.dirtBrightness;
    if (s.ghosts)
        light += ghosts * s.ghostBrightness;
    glm::vec3 mapped;
    for (int c = 0; c < 3; ++c)
        mapped[c] = static_cast<float>(tonemapModel(light[c], s.curve));
    if (s.background)
        mapped = 1.0f - (1.0f - mapped) * (1.0f - background);
    return mapped;
}

// Sets the nine parameters the operation reads for the life of the object.
class AssemblySettings {
public:
    explicit AssemblySettings(const Settings& s)
        : dirt(composite().lensDirtBrightness, s.dirtBrightness),
          ghost(composite().ghostsBrightness, s.ghostBrightness), a(curve().acesA, s.curve.a),
          b(curve().acesB, s.curve.b), c(curve().acesC, s.curve.c), d(curve().acesD, s.curve.d),
          e(curve().acesE, s.curve.e), ghosts(pipelineParameterManager->ghosts->generateGhosts, s.ghosts),
          background(composite().combineWithBackground, s.background)
    {
    }

private:
    // Both accessors dereference the global manager and its groups, so an AssemblySettings can
    // only be made once they exist.
    static PipelineParameterManager::Composite& composite() { return *pipelineParameterManager->composite; }
    static PipelineParameterManager::Composite::Tonemapping& curve() { return *composite().tonemapping; }

    ScopedParameter<float> dirt, ghost, a, b, c, d, e;
    ScopedParameter<bool> ghosts, background;
};

class FinalAssemblyTest : public gputest::GpuTest {};

// One row with the value in r, g and b and alpha 1, so one texel per input.
Pixels rowOf(const std::vector<float>& values)
{
    Pixels pixels(static_cast<uint32_t>(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i)
        pixels.values[i] = glm::vec4(values[i], values[i], values[i], 1.0f);
    return pixels;
}

TEST_F(FinalAssemblyTest, DefaultCurveGivesItsPublishedValues)
{
    AssemblySettings settings(Settings{});
    const std::vector<float> inputs = {0.1f, 0.5f, 1.0f, 2.0f, 4.0f, 10.0f, 28.9f, 29.2f, 100.0f, 1.0e6f};
    // Only the first six inputs have tabulated values; 28.9 is checked against the model and the
    // last three against the clamp.
    const std::vector<float> expected = {0.0704f, 0.3342f, 0.5163f, 0.6937f, 0.8319f, 0.9425f};
    auto glow = makeTextureWith(rowOf(inputs), floatFormat);
    auto black = makeTextureWith(Pixels(static_cast<uint32_t>(inputs.size()), 1), floatFormat);
    auto ghosts = makeTextureWith(Pixels(static_cast<uint32_t>(inputs.size()), 1), floatFormat);
    auto background = makeTextureWith(Pixels(static_cast<uint32_t>(inputs.size()), 1), floatFormat);
    auto output = makeTexture(static_cast<uint32_t>(inputs.size()), 1, false, floatFormat);
    finalAssembly(glow, black, ghosts, background, output);
    Pixels result = download(output);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(result.values[i].r, expected[i], 1e-4f) << "x = " << inputs[i];
    // The curve crosses 1 near 29.06: just below it stays under 1, above it
    // is clamped to 1, however far above.
    EXPECT_LT(result.values[6].r, 1.0f);
    EXPECT_NEAR(result.values[6].r, tonemapModel(28.9, Curve{}), 1e-5);
    for (size_t i = 7; i < inputs.size(); ++i)
        EXPECT_EQ(result.values[i].r, 1.0f) << "x = " << inputs[i];
    for (const glm::vec4& value : result.values)
        EXPECT_EQ(value.a, 1.0f);
}

TEST_F(FinalAssemblyTest, MatchesTheModelOfSumTonemapAndScreen)
{
    constexpr uint32_t side = 16;
    Pixels glow(side, side), dirt(side, side), ghosts(side, side), background(side, side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            float u = static_cast<float>(x) / side;
            float v = static_cast<float>(y) / side;
            // Some black glow, some negative light, some background above 1.
            glow.at(x, y) = x < 3 ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(4.0f * u, 2.0f * v, u * v, 1.0f);
            dirt.at(x, y) = glm::vec4(5.0f * v, 0.3f, y % 3 == 0 ? 20.0f : 0.0f, 1.0f);
            // Row 5 has blue ghost light -4, which drives the sum negative and must clamp to 0.
            ghosts.at(x, y) = glm::vec4(0.5f * v, 3.0f * u, y == 5 ? -4.0f : 0.2f, 1.0f);
            // Background alpha is 0 here, yet the output alpha is expected to be 1.
            background.at(x, y) = glm::vec4(u, 1.0f, 1.5f * v, 0.0f);
        }
    }
    auto glowTexture = makeTextureWith(glow, floatFormat);
    auto dirtTexture = makeTextureWith(dirt, floatFormat);
    auto ghostsTexture = makeTextureWith(ghosts, floatFormat);
    auto backgroundTexture = makeTextureWith(background, floatFormat);

    struct Case {
        const char* name;
        Settings settings;
    };
    Curve other{1.0f, 0.5f, 0.8f, 1.0f, 2.0f};
    Curve noOffset;
    // With e = 0 the texels at x < 3, y = 0 have zero red light (black glow, ghost red 0.5 * v =
    // 0), so the GPU has to take the guarded zero-denominator path there.
    noOffset.e = 0.0f;
    const Case cases[] = {
        {"defaults", Settings{}},
        {"ghosts off", Settings{2.0f, 1.0f, Curve{}, false, false}},
        {"no dirt, no ghosts", Settings{0.0f, 0.0f, Curve{}, true, false}},
        {"background", Settings{1.0f, 3.0f, other, true, true}},
        {"e = 0", Settings{2.0f, 1.0f, noOffset, true, true}},
        {"brightest", Settings{10.0f, 10.0f, Curve{10.0f, 10.0f, 10.0f, 10.0f, 10.0f}, true, false}},
    };
    // One output texture per format is reused by every case, so each dispatch has to overwrite all
    // of it.
    for (VkFormat format : {floatFormat, halfFormat}) {
        auto output = makeTexture(side, side, false, format);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format == halfFormat ? ", 16-bit" : ", 32-bit"));
            // Created inside the loop, so each case's parameters are set before the dispatch and
            // dropped at the end of the iteration.
            AssemblySettings settings(c.settings);
            finalAssembly(glowTexture, dirtTexture, ghostsTexture, backgroundTexture, output);
            Pixels result = download(output);
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    glm::vec3 expected = assemblyModel(glow.at(x, y), dirt.at(x, y), ghosts.at(x, y),
                                                       background.at(x, y), c.settings);
                    glm::vec4 stored = storedAs(glm::vec4(expected, 1.0f), format);
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(result.at(x, y)[ch], stored[ch], 2e-3f * std::max(1.0f, stored[ch]))
                            << x << ", " << y << " channel " << ch;
                    EXPECT_EQ(result.at(x, y).a, 1.0f);
                }
            }
        }
    }
}

TEST_F(FinalAssemblyTest, BlackChannelWithoutOffsetIsBlackNotNaN)
{
    Settings s;
    s.curve.e = 0.0f;
    s.ghosts = false;
    AssemblySettings settings(s);
    // Inputs 0, -1 and -0.0 all leave zero light after the clamp, where e = 0 makes the model's
    // denominator 0 and the output must be black; 0.5 gives 1.285 / 3.565, about 0.3604.
    Pixels glow = rowOf({0.0f, -1.0f, 0.5f, -0.0f});
    auto glowTexture = makeTextureWith(glow, halfFormat);
    auto zero = makeTextureWith(Pixels(4, 1), halfFormat);
    auto ghosts = makeTextureWith(Pixels(4, 1), halfFormat);
    auto background = makeTextureWith(Pixels(4, 1), halfFormat);
    auto output = makeTexture(4, 1, false, halfFormat);
    finalAssembly(glowTexture, zero, ghosts, background, output);
    Pixels result = download(output);
    EXPECT_EQ(result.values[0], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(result.values[1], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The 1e-3 tolerance allows for the 16-bit output.
    EXPECT_NEAR(result.values[2].r, tonemapModel(0.5, s.curve), 1e-3);
    EXPECT_EQ(result.values[3], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(FinalAssemblyTest, HugeBackgroundStaysInsideTheHalfFloatRange)
{
    Settings s;
    s.background = true;
    AssemblySettings settings(s);
    // Background values far past the half-float maximum of 65504, one of them near the 32-bit
    // maximum.
    Pixels sky(4, 1, glm::vec4(1.0e6f, -1.0e6f, 3.0e38f, 1.0f));
    // Glow plus glow times dirt times 2 reaches about 2e12 at the last texel, still finite in
    // 32-bit floats, and the curve clamps it to 1.
    auto glow = makeTextureWith(rowOf({0.0f, 1.0f, 100.0f, 1.0e6f}), floatFormat);
    auto dirt = makeTextureWith(rowOf({1.0e6f, 1.0e6f, 1.0e6f, 1.0e6f}), floatFormat);
    auto ghosts = makeTextureWith(Pixels(4, 1), floatFormat);
    auto background = makeTextureWith(sky, floatFormat);
    auto output = makeTexture(4, 1, false, halfFormat);
    finalAssembly(glow, dirt, ghosts, background, output);
    Pixels result = download(output);
    EXPECT_TRUE(result.allFinite());
    // No glow: the screen passes the background through, clamped.
    EXPECT_EQ(result.values[0].r, 65504.0f);
    EXPECT_EQ(result.values[0].g, -65504.0f);
    EXPECT_EQ(result.values[0].b, 65504.0f);
}

} // namespace
