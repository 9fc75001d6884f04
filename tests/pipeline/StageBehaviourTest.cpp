/*
 * Checks single pipeline stages against properties that can be worked out or measured apart from
 * the stage code: lens preset clamping, texture sizes when the lens or resolution changes, the
 * symmetry and centring of the flare spectrum, where the flaremap and glow peak, how the flaremap
 * multiplier and the deflicker scale measured energy, and how overrides and dirt seeds show. Each
 * test sets parameters directly, renders one output through the StagesTest helpers, reads textures
 * back with readPixels and measures them on the CPU with cpuEnergy, brightestTexel or
 * brightnessCentroid. LensOverride swaps the lens input for one scope.
 */
#include "StagesTestSupport.h"

#include "core/AppState.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationObserver.h"
#include "gpu/TextureVK.h"
#include "gpu/Window.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/FlareGenerationStage.h"
#include "pipeline/FlaremapStage.h"
#include "pipeline/GlowStage.h"
#include "pipeline/LensDirtStage.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A test image without any symmetry: its spectrum is point-symmetric only.
Pixels noisePixels(uint32_t width, uint32_t height, uint32_t seed)
{
    // Each draw takes one linear congruential step of a 32-bit state. The top 24 bits over 2^24
    // give a value in [0, 1), and the same seed always gives the same image. Alpha is fixed at 1.
    Pixels pixels(width, height);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (glm::vec4& v : pixels.values)
        v = glm::vec4(next(), next(), next(), 1.0f);
    return pixels;
}

// Replaces the lens input texture for the length of a test.
class LensOverride {
public:
    // Stores the current lens input, installs the new texture and sets the override flag. The
    // destructor puts the stored texture back and sets the flag to false.
    explicit LensOverride(std::shared_ptr<TextureVK> texture) : saved(getInputTextures().lens)
    {
        getInputTextures().lens = std::move(texture);
        pipelineParameterManager->camera->overrideLensTexture->value = true;
    }
    ~LensOverride()
    {
        getInputTextures().lens = saved;
        pipelineParameterManager->camera->overrideLensTexture->value = false;
    }

private:
    std::shared_ptr<TextureVK> saved;
};

class StageBehaviourTest : public StagesTest {};

// Presets are clamped into the folder of 9 lenses: anything below 0 picks the first and anything
// above 8 the last. With preset -1 the camera stage must still publish cameraTexture, sized like
// the first lens.
TEST_F(StageBehaviourTest, LensPresetIsClampedIntoTheFolder)
{
    const std::vector<std::shared_ptr<TextureVK>>& lenses = getLensTextures();
    ASSERT_EQ(lenses.size(), 9u);
    struct Case {
        int preset;
        size_t index;
    };
    for (const Case c : {Case{-50, 0}, Case{-1, 0}, Case{0, 0}, Case{4, 4}, Case{8, 8}, Case{9, 8}, Case{100, 8}}) {
        SCOPED_TRACE(c.preset);
        pipelineParameterManager->camera->lensTexturePreset->value = c.preset;
        EXPECT_EQ(chooseLensTexture(), lenses[c.index]);
    }
    pipelineParameterManager->camera->lensTexturePreset->value = -1;
    render(OutputCamera);
    EXPECT_EQ(getStageOutputTextures().camera, cameraTexture);
    EXPECT_EQ(cameraTexture->getWidth(), lenses[0]->getWidth());
}

// A 300 x 200 override carries its size through the lens mask and the camera, with the camera
// mipmapped and the mask not. The flare is square, 512 x 512, as spectrumSize gives for 300 x 200.
// The second block's 100 x 60 lens gives 256.
TEST_F(StageBehaviourTest, LensOverrideOfAnotherSizeResizesTheCameraAndPadsTheFlareToASquare)
{
    {
        LensOverride lens(makeTextureWith(noisePixels(300, 200, 7), VK_FORMAT_R32G32B32A32_SFLOAT));
        render(OutputFlare);
        const StageOutputTextures& o = getStageOutputTextures();
        for (const auto& texture : {o.lensMask, o.camera, cameraLensTexture}) {
            EXPECT_EQ(texture->getWidth(), 300u);
            EXPECT_EQ(texture->getHeight(), 200u);
        }
        EXPECT_GT(o.camera->getMipLevels(), 1u);
        EXPECT_EQ(o.lensMask->getMipLevels(), 1u);
        ASSERT_EQ(o.flare, flareTexture);
        EXPECT_EQ(o.flare->getWidth(), 512u);
        EXPECT_EQ(o.flare->getHeight(), 512u);
        EXPECT_GT(cpuEnergy(readPixels(o.flare)), 0u);
    }
    {
        // A small black lens: its flare is black, not what an earlier run left.
        LensOverride lens(makeTextureWith(Pixels(100, 60, glm::vec4(0, 0, 0, 1)), VK_FORMAT_R32G32B32A32_SFLOAT));
        render(OutputFlare);
        const std::shared_ptr<TextureVK>& flare = getStageOutputTextures().flare;
        EXPECT_EQ(flare->getWidth(), 256u);
        EXPECT_EQ(flare->getHeight(), 256u);
        const Pixels pixels = readPixels(flare);
        EXPECT_TRUE(pixels.allFinite());
        EXPECT_EQ(cpuEnergy(pixels), 0u);
    }
}

// The side is the power of two covering the larger side, with a floor of 256. 300 x 200 and 200 x
// 300 give 512 from the 300, 1 x 1 gives 256, 257 x 256 gives 512, and 1920 x 1080 gives 2048.
TEST_F(StageBehaviourTest, SpectrumSizeIsASquarePowerOfTwoOfAtLeast256)
{
    struct Case {
        unsigned width, height;
        int side;
    };
    for (const Case c : {Case{1024, 1024, 1024}, Case{1000, 1000, 1024}, Case{300, 200, 512}, Case{200, 300, 512},
                         Case{100, 60, 256}, Case{1, 1, 256}, Case{1920, 1080, 2048}, Case{257, 256, 512}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(spectrumSize(c.width, c.height), c.side);
    }
}

// The power spectrum of a real image is point-symmetric about the centre texel, here (128, 128) in
// the 256 square. That texel is the zero-frequency term, which the test also requires to be the
// brightest.
TEST_F(StageBehaviourTest, PowerSpectrumIsPointSymmetricAboutItsCentreTexel)
{
    // Settings under which the flare is the power spectrum times a colour.
    auto& flare = *pipelineParameterManager->flareGeneration;
    flare.processing->applyFlareMask->value = false;
    flare.processing->flareSmoothingAmount->value = 0.0f;
    flare.processing->flareGamma->value = 1.0f;
    flare.coloring->flareDiffractionAmount->value = 0.0f;
    flare.effects->flareDiscometryAmount->value = 0.0f;
    // Floats keep the stored spectrum precise enough to compare values to 0.1% of the peak.
    setHighBitDepth(true);
    LensOverride lens(makeTextureWith(noisePixels(256, 256, 11), VK_FORMAT_R32G32B32A32_SFLOAT));
    render(OutputFlare);

    const Pixels pixels = readPixels(getStageOutputTextures().flare);
    ASSERT_EQ(pixels.width, 256u);
    ASSERT_TRUE(pixels.allFinite());
    const int n = 256;
    const int c = n / 2;
    float peak = 0.0f;
    for (const glm::vec4& v : pixels.values)
        peak = std::max(peak, v.r + v.g + v.b);
    ASSERT_GT(peak, 0.0f);
    EXPECT_EQ(brightestTexel(pixels), glm::ivec2(c, c));

    double pointError = 0.0;
    double mirrorDifference = 0.0;
    // Offsets from -127 in steps of 3 keep both c + d and c - d inside 1..255. Each sampled texel
    // is compared, on red, green and blue only, with its point reflection and with its mirror
    // across the vertical axis.
    for (int dy = -c + 1; dy < c; dy += 3) {
        for (int dx = -c + 1; dx < c; dx += 3) {
            const glm::vec4 a = pixels.at(static_cast<uint32_t>(c + dx), static_cast<uint32_t>(c + dy));
            const glm::vec4 b = pixels.at(static_cast<uint32_t>(c - dx), static_cast<uint32_t>(c - dy));
            const glm::vec4 m = pixels.at(static_cast<uint32_t>(c - dx), static_cast<uint32_t>(c + dy));
            for (int ch = 0; ch < 3; ++ch) {
                pointError = std::max(pointError, static_cast<double>(std::fabs(a[ch] - b[ch])));
                mirrorDifference = std::max(mirrorDifference, static_cast<double>(std::fabs(a[ch] - m[ch])));
            }
        }
    }
    // The point error must stay under 0.1% of the peak.
    EXPECT_LT(pointError, 1e-3 * peak);
    // The check has teeth: the spectrum of a noise image has no mirror axis.
    EXPECT_GT(mirrorDifference, 100.0 * pointError + 1e-4 * peak);
}

// At the defaults the flare is a 1024 square with mips, and the palette is 500 x 100. The
// brightness centroid must lie within one texel of 512 on each axis.
TEST_F(StageBehaviourTest, DefaultFlareIsCentredWithinATexel)
{
    render(OutputFlare);
    const StageOutputTextures& o = getStageOutputTextures();
    ASSERT_EQ(o.flare, flareTexture);
    EXPECT_EQ(o.flare->getWidth(), 1024u);
    EXPECT_EQ(o.flare->getHeight(), 1024u);
    EXPECT_GT(o.flare->getMipLevels(), 1u);
    EXPECT_EQ(o.colorPalette->getWidth(), 500u);
    EXPECT_EQ(o.colorPalette->getHeight(), 100u);
    const Pixels pixels = readPixels(o.flare);
    ASSERT_TRUE(pixels.allFinite());
    const glm::dvec2 centre = brightnessCentroid(pixels);
    EXPECT_NEAR(centre.x, 512.0, 1.0);
    EXPECT_NEAR(centre.y, 512.0, 1.0);
}

// The expected values follow from a flaremap position of (0.31, 0.33): (0.31 + 1) / 2 = 0.655 and
// (1 - 0.33) / 2 = 0.335.
TEST_F(StageBehaviourTest, FlaremapAndGlowPeakAtTheFlaremapPosition)
{
    setResolution(640, 360);
    render(OutputGlow);
    const StageOutputTextures& o = getStageOutputTextures();
    const LinkedPair<float> position = pipelineParameterManager->flaremap->custom->flaremapPosition->value;
    // Position (-1, 1) is the top left corner, (1, -1) the bottom right.
    const glm::dvec2 expected((position.first + 1.0) / 2.0, (1.0 - position.second) / 2.0);
    EXPECT_NEAR(expected.x, 0.655, 1e-6);
    EXPECT_NEAR(expected.y, 0.335, 1e-6);

    for (const auto& texture : {o.flaremapSource, o.flaremap, o.glow}) {
        const Pixels pixels = readPixels(texture);
        ASSERT_TRUE(pixels.allFinite());
        // Subtracting 0.5 turns coordinates into texel indices, whose centres sit at
        // half-integers. At 640 x 360 this gives about (418.7, 120.1), and the brightest texel
        // must be within 1.5 of it. The glow is a quarter size each way, 160 x 90.
        const glm::dvec2 texel = expected * glm::dvec2(pixels.width, pixels.height) - 0.5;
        const glm::ivec2 brightest = brightestTexel(pixels);
        EXPECT_NEAR(brightest.x, texel.x, 1.5) << pixels.width << " x " << pixels.height;
        EXPECT_NEAR(brightest.y, texel.y, 1.5) << pixels.width << " x " << pixels.height;
    }
    EXPECT_EQ(o.glow->getWidth(), 160u);
    EXPECT_EQ(o.glow->getHeight(), 90u);
}

// The measured base energy must agree with a CPU sum within 0.1%. Each case scales it by
// multiplier to the power of exponent: 2^3 = 8, 0.5^2 = 0.25, 0^1 = 0 and 1^7 = 1. The tolerance
// of 1% plus 1 still gives the zero case a margin.
TEST_F(StageBehaviourTest, FlaremapMultiplierScalesTheMeasuredEnergy)
{
    // Floats: the light spot is far brighter than white.
    setHighBitDepth(true);
    auto& flaremap = *pipelineParameterManager->flaremap;
    render(OutputFlaremap);
    const uint64_t base = flaremapEnergy();
    ASSERT_GT(base, 0u);
    EXPECT_NEAR(static_cast<double>(cpuEnergy(readPixels(flaremapTexture))), static_cast<double>(base),
                1e-3 * static_cast<double>(base));

    struct Case {
        float multiplier;
        int exponent;
        double factor;
    };
    for (const Case c : {Case{1.0f, 7, 1.0}, Case{2.0f, 3, 8.0}, Case{0.5f, 2, 0.25}, Case{0.0f, 1, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.multiplier) + "^" + std::to_string(c.exponent));
        flaremap.flaremapMultiplier->value = c.multiplier;
        flaremap.flaremapMultiplierExponent->value = c.exponent;
        render(OutputFlaremap);
        EXPECT_NEAR(static_cast<double>(flaremapEnergy()), c.factor * static_cast<double>(base),
                    0.01 * c.factor * static_cast<double>(base) + 1.0);
        // The source is shown before the multiplier.
        EXPECT_EQ(outputSelectionToTexture(OutputFlaremap), flaremapSourceTexture);
    }
}

// Measurements of the flaremap itself (the deflicker also measures the
// textures it scales).
int energyReadBacks = 0;
// Called for each compute result. It counts only "Get Texture Energy" operations whose first
// texture is the flaremap, adding the comparison's 0 or 1, so measurements of other textures are
// not counted.
void countEnergyReadBack(const ComputeOperationInstructions& instructions)
{
    energyReadBacks += instructions.name == "Get Texture Energy" && !instructions.textures.empty() &&
                       instructions.textures.front() == flaremapTexture;
}

// The stage measures each flaremap it makes, once, and the sum is read back
// when first asked for: by the deflicker during the run, or later.
TEST_F(StageBehaviourTest, TheFlaremapEnergyIsMeasuredOnceForEachFlaremap)
{
    // Observer mode, the hook and the window thread are undone in reverse order at the end. Only
    // EXPECT checks come between, so that cleanup always runs.
    setHighBitDepth(true);
    claimWindowThread();
    setOperationResultHooks(nullptr, countEnergyReadBack);
    getAppState().observerMode = true;
    energyReadBacks = 0;

    auto& flaremap = *pipelineParameterManager->flaremap;
    flaremap.flaremapMultiplier->value = 1.0f;
    flaremap.flaremapMultiplierExponent->value = 1;
    pipelineParameterManager->advancedDeflicker->value = false;
    // Trace: the first render measures once. Repeated flaremapEnergy calls and a second render
    // with unchanged inputs add nothing. Multiplier 2 makes a new flaremap (count 2, energy
    // doubled). Deflicker on with multiplier 1 makes another (count 3), whose energy equals the
    // first.
    render(OutputGlow);
    EXPECT_EQ(energyReadBacks, 1);
    const uint64_t energy = flaremapEnergy();
    EXPECT_GT(energy, 0u);
    EXPECT_NEAR(static_cast<double>(cpuEnergy(readPixels(flaremapTexture))), static_cast<double>(energy),
                1e-3 * static_cast<double>(energy));
    EXPECT_EQ(flaremapEnergy(), energy);
    render(OutputGlow);
    EXPECT_EQ(flaremapEnergy(), energy);
    EXPECT_EQ(energyReadBacks, 1) << "a kept flaremap keeps its energy";

    flaremap.flaremapMultiplier->value = 2.0f;
    render(OutputGlow);
    EXPECT_EQ(energyReadBacks, 2);
    // Another measurement in between uses a buffer of its own.
    EXPECT_GT(getTextureEnergy(flaremapSourceTexture), 0u);
    EXPECT_NEAR(static_cast<double>(flaremapEnergy()), 2.0 * static_cast<double>(energy),
                0.01 * static_cast<double>(energy));

    pipelineParameterManager->advancedDeflicker->value = true;
    flaremap.flaremapMultiplier->value = 1.0f;
    render(OutputGlow);
    EXPECT_EQ(energyReadBacks, 3);
    EXPECT_EQ(flaremapEnergy(), energy);

    getAppState().observerMode = false;
    setOperationResultHooks(nullptr, nullptr);
    releaseWindowThread();
}

// For brightness 0.5 and 2, the deflicker holds the glow input energy within 1% of 14 times the
// flaremap energy. Without it the energy follows the brightness: at 2 the target is 28 times,
// within 10%.
TEST_F(StageBehaviourTest, DeflickerHoldsTheGlowInputAtFourteenTimesTheFlaremapEnergy)
{
    setHighBitDepth(true);
    auto& glow = *pipelineParameterManager->glow;
    glow.glowPrecision->value = Full;
    glow.glowDistortion->value = 0.3f;
    for (bool deflicker : {false, true}) {
        pipelineParameterManager->advancedDeflicker->value = deflicker;
        for (float brightness : {0.5f, 2.0f}) {
            SCOPED_TRACE(std::string(deflicker ? "deflicker" : "plain") + " brightness " + std::to_string(brightness));
            glow.glowBrightness->value = brightness;
            render(OutputGlow);
            const double measured = static_cast<double>(getTextureEnergy(glowInputTexture));
            const double target = 14.0 * static_cast<double>(flaremapEnergy());
            if (deflicker)
                EXPECT_NEAR(measured, target, 0.01 * target);
            else
                // Without it the bent flaremap keeps the brightness it was drawn with.
                EXPECT_NEAR(measured, brightness * target, 0.1 * brightness * target);
        }
    }
}

// The flare and defocus outputs are the override textures themselves. The flaremap source is the
// input, but the flaremap is the stage's own texture at the project width of 320.
TEST_F(StageBehaviourTest, OverridesPublishTheInputTextures)
{
    InputTextures& inputs = getInputTextures();
    auto& p = *pipelineParameterManager;
    p.flareGeneration->overrideFlare->value = true;
    p.flaremap->overrideFlaremap->value = true;
    p.lensDirt->defocus->overrideLensDirtDefocus->value = true;
    render(OutputComposite);
    const StageOutputTextures& o = getStageOutputTextures();
    EXPECT_EQ(o.flare, inputs.flare);
    EXPECT_EQ(o.flaremapSource, inputs.flaremap);
    EXPECT_EQ(o.flaremap, flaremapTexture);
    EXPECT_EQ(o.flaremap->getWidth(), 320u);
    EXPECT_EQ(o.lensDirtDefocus, inputs.lensDirtDefocus);

    // The dirt override is still bent into the project resolution.
    p.lensDirt->generator->overrideLensDirt->value = true;
    render(OutputLensDirtGenerator);
    // o is a reference to the published outputs, so after this render it already shows the dirt of
    // the new run, resampled to 320 x 180.
    EXPECT_EQ(o.lensDirt, lensDirtTexture);
    EXPECT_EQ(o.lensDirt->getWidth(), 320u);
    EXPECT_EQ(o.lensDirt->getHeight(), 180u);
    EXPECT_GT(cpuEnergy(readPixels(o.lensDirt)), 0u);
}

// Same seeds and counts give identical pixels, seed + 1 changes them, and zero smudges and dust
// give black. Both brightness cases agree with one over the square of the sum of the arguments:
// 1/0.09 = 11.11 and 1/4 = 0.25.
TEST_F(StageBehaviourTest, LensDirtLayersFollowTheirCountsAndSeeds)
{
    auto& generator = *pipelineParameterManager->lensDirt->generator;
    render(OutputLensDirtGenerator);
    const Pixels first = readPixels(lensDirtTexture);
    EXPECT_GT(cpuEnergy(first), 0u);
    render(OutputLensDirtGenerator);
    EXPECT_EQ(readPixels(lensDirtTexture).values, first.values);

    generator.smudges->smudgesSeed->value += 1;
    render(OutputLensDirtGenerator);
    EXPECT_NE(readPixels(lensDirtTexture).values, first.values);

    generator.smudges->smudgesCount->value = 0;
    generator.dustParticles->dustParticlesCount->value = 0;
    render(OutputLensDirtGenerator);
    EXPECT_EQ(cpuEnergy(readPixels(lensDirtTexture)), 0u);

    EXPECT_NEAR(lensDirtDefocusBrightness(0.15f, 0.15f), 11.111111f, 1e-4f);
    EXPECT_FLOAT_EQ(lensDirtDefocusBrightness(1.0f, 1.0f), 0.25f);
}

// The first render makes textures at the starting resolution, so the change must resize existing
// ones. At 400 x 224 the full-size layers match it, and the glow and dirt defocus are a quarter
// size, 100 x 56.
TEST_F(StageBehaviourTest, ResolutionChangeResizesTheCompositeAndItsLayers)
{
    render(OutputComposite);
    setResolution(400, 224);
    render(OutputComposite);
    const StageOutputTextures& o = getStageOutputTextures();
    for (const auto& texture : {o.composite, o.flaremap, o.flaremapSource, o.lensDirt}) {
        EXPECT_EQ(texture->getWidth(), 400u);
        EXPECT_EQ(texture->getHeight(), 224u);
    }
    EXPECT_EQ(o.glow->getWidth(), 100u);
    EXPECT_EQ(o.glow->getHeight(), 56u);
    EXPECT_EQ(o.lensDirtDefocus->getWidth(), 100u);
    EXPECT_EQ(o.lensDirtDefocus->getHeight(), 56u);
}

} // namespace
