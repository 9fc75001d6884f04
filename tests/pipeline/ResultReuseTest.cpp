// Results kept between runs (generated textures, kernel spectra) must give
// exactly what a run that makes everything afresh gives, whatever input
// changed in between.

#include "StagesTestSupport.h"

#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/InputSignature.h"
#include "pipeline/TextureRegistries.h"

#include "app/TextureFolder.h"
#include "gpu/TextureVK.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

class ResultReuseTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        pipelineParameterManager->ghosts->generateGhosts->value = true;
        forgetReusedResults();
    }
    void TearDown() override
    {
        forgetReusedResults();
        StagesTest::TearDown();
    }

    static Pixels renderAndRead(OutputSelection output)
    {
        render(output);
        const std::shared_ptr<TextureVK> texture = outputSelectionToTexture(output);
        EXPECT_TRUE(texture);
        return texture ? readPixels(texture) : Pixels();
    }

    // The same output from a run that reuses nothing.
    static Pixels renderFresh(OutputSelection output)
    {
        forgetReusedResults();
        return renderAndRead(output);
    }
};

bool samePixels(const Pixels& a, const Pixels& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        for (int c = 0; c < 4; ++c)
            // Bit for bit, but a NaN counts as equal to a NaN.
            if (!(a.values[i][c] == b.values[i][c]) &&
                !(std::isnan(a.values[i][c]) && std::isnan(b.values[i][c])))
                return false;
    return true;
}

std::shared_ptr<Ghost> firstGhost()
{
    const auto& ghosts = pipelineParameterManager->ghosts->general->ghostsList->value.ghosts;
    return ghosts.empty() ? nullptr : ghosts.front();
}

// One input that a kept result depends on: how to change it and put it back,
// and an output that shows the change.
struct InputChange {
    const char* name;
    OutputSelection output;
    std::function<void()> change;
    std::function<void()> restore;
};

template <class T>
InputChange parameterChange(const char* name, OutputSelection output, std::shared_ptr<Parameter<T>> parameter,
                            T value)
{
    auto saved = std::make_shared<T>();
    return {name, output,
            [parameter, value, saved] {
                *saved = parameter->value;
                parameter->value = value;
            },
            [parameter, saved] { parameter->value = *saved; }};
}

std::vector<InputChange> inputChanges()
{
    const PipelineParameterManager& p = *pipelineParameterManager;
    std::vector<InputChange> changes = {
        parameterChange("aperture blades", OutputFlare, p.camera->aperture->apertureBlades, 3),
        parameterChange("lens mask size", OutputCamera, p.camera->lens->lensTextureMaskSize, 0.3f),
        parameterChange("lens rotation", OutputGhosts, p.camera->lens->lensTextureRotation, 90),
        parameterChange("camera curvature", OutputGlow, p.camera->effects->cameraCurvature, 0.4f),
        parameterChange("flare smoothing", OutputFlare, p.flareGeneration->processing->flareSmoothingAmount, 0.9f),
        parameterChange("flare palette colour", OutputGlow, p.flareGeneration->coloring->flareSecondaryColor,
                        Color(0.1f, 0.9f, 0.2f, 1.0f)),
        parameterChange("flare dispersion", OutputGlow, p.flareGeneration->effects->flareDiscometryAmount, 0.7f),
        parameterChange("glow kernel size", OutputGlow, p.glow->glowScale, LinkedPair<float>(0.3f, 0.6f)),
        parameterChange("smudge seed", OutputLensDirtGenerator, p.lensDirt->generator->smudges->smudgesSeed, 77),
        parameterChange("dust count", OutputLensDirtDefocus, p.lensDirt->generator->dustParticles->dustParticlesCount,
                        50),
        parameterChange("lens dirt bending", OutputLensDirtGenerator, p.lensDirt->generator->lensDirtBending, 2.0f),
        parameterChange("lens dirt kernel vignette", OutputLensDirtKernel,
                        p.lensDirt->defocus->appearance->lensDirtKernelVignette, 0.8f),
        parameterChange("chirp ringing", OutputGhosts, p.ghosts->texture->ghostTextureRinging, 0.9f),
        parameterChange("ghost kernel defocus", OutputGhosts, p.ghosts->texture->ghostTextureDefocusAmount, 0.2f),
        parameterChange("ghost kernel precision", OutputGhosts, p.ghosts->texture->ghostTexturePrecision, Minimum),
        parameterChange("prevent tiling", OutputComposite, p.preventTiling, true),
        parameterChange("resolution", OutputComposite, p.projectResolution, LinkedPair<int>(256, 200, false)),
        parameterChange("override flare", OutputGlow, p.flareGeneration->overrideFlare, true),
        parameterChange("high bit depth", OutputComposite, guiParameterManager->highBitDepth, true),
    };
    if (getLensTextures().size() > 1)
        changes.push_back(parameterChange("lens image", OutputFlare, p.camera->lensTexturePreset,
                                          p.camera->lensTexturePreset->value == 0 ? 1 : 0));
    if (const std::shared_ptr<Ghost> ghost = firstGhost()) {
        changes.push_back(parameterChange("ghost dimensions", OutputGhosts, ghost->dimensions,
                                          LinkedPair<float>(0.9f, 0.4f)));
        changes.push_back(parameterChange("ghost gradient", OutputGhosts, ghost->applyGradient,
                                          !ghost->applyGradient->value));
        changes.push_back(parameterChange("ghost polar", OutputGhosts, ghost->polar, !ghost->polar->value));
        changes.push_back(parameterChange("ghost dynamic mask", OutputGhosts, ghost->dynamicMask,
                                          !ghost->dynamicMask->value));
        auto saved = std::make_shared<GhostGroup>();
        changes.push_back({"ghost removed", OutputGhosts,
                           [saved] {
                               GhostGroup& group = pipelineParameterManager->ghosts->general->ghostsList->value;
                               *saved = group;
                               group.deleteGhost(0);
                           },
                           [saved] { pipelineParameterManager->ghosts->general->ghostsList->value = *saved; }});
    }
    return changes;
}

TEST_F(ResultReuseTest, EachChangedInputGivesWhatAFreshRunGives)
{
    for (const InputChange& input : inputChanges()) {
        SCOPED_TRACE(input.name);
        const Pixels before = renderFresh(input.output);
        // A second run with the same inputs reuses what it can.
        EXPECT_TRUE(samePixels(renderAndRead(input.output), before));

        input.change();
        const Pixels changed = renderAndRead(input.output);
        EXPECT_FALSE(samePixels(changed, before)) << "the change shows nowhere, so the case proves nothing";
        EXPECT_TRUE(samePixels(changed, renderFresh(input.output)));

        // Back to the first inputs, with the changed results kept meanwhile.
        input.restore();
        renderAndRead(input.output);
        input.change();
        renderAndRead(input.output);
        input.restore();
        EXPECT_TRUE(samePixels(renderAndRead(input.output), before));
    }
}

TEST_F(ResultReuseTest, EveryOutputSelectionAfterACompositeShowsItsOwnFreshResult)
{
    const OutputSelection outputs[] = {OutputCamera,           OutputFlare,           OutputFlaremap,
                                       OutputGlow,             OutputLensDirtGenerator, OutputLensDirtKernel,
                                       OutputLensDirtDefocus,  OutputGhosts,          OutputSelectedGhost,
                                       OutputComposite};
    for (OutputSelection output : outputs) {
        SCOPED_TRACE(static_cast<int>(output));
        const Pixels fresh = renderFresh(output);
        render(OutputComposite);
        EXPECT_TRUE(samePixels(renderAndRead(output), fresh));
    }
}

TEST_F(ResultReuseTest, AWarmRunCreatesNoTexture)
{
    render(OutputComposite);
    render(OutputComposite);
    const int before = nextTextureId();
    render(OutputComposite);
    // nextTextureId() makes one texture itself.
    EXPECT_EQ(nextTextureId(), before + 1);
    EXPECT_GT(keptKernelSpectrumCount(), 0u);
    EXPECT_LE(keptKernelSpectrumBytes(), kernelSpectrumBudget);
}

TEST(InputSignatureTest, EqualOnlyForTheSameBitsAndNeverWhenChanging)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        InputSignature a;
        InputSignature b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same values", InputSignature().add(1.5f).add(2), InputSignature().add(1.5f).add(2), true},
        {"NaN is itself", InputSignature().add(nan), InputSignature().add(nan), true},
        {"signed zero", InputSignature().add(0.0f), InputSignature().add(-0.0f), false},
        {"kind of value", InputSignature().add(int32_t(1)), InputSignature().add(uint32_t(1)), false},
        {"text boundaries", InputSignature().add("ab").add("c"), InputSignature().add("a").add("bc"), false},
        {"order", InputSignature().add(1).add(2), InputSignature().add(2).add(1), false},
        {"changing", InputSignature().markChanging(), InputSignature().markChanging(), false},
        {"nested changing", InputSignature().add(InputSignature().markChanging()),
         InputSignature().add(InputSignature().markChanging()), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.matches(c.b), c.equal) << c.name;
}

} // namespace
