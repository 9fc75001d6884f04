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

#include "gpu/TextureVK.h"
#include "pipeline/TextureFolder.h"

#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <vector>

namespace {

// Two ghosts, so that every kept kernel spectrum of the ghosts is used: one
// plain with the lens-mask convolution, one in polar coordinates.
std::vector<std::shared_ptr<Ghost>> testGhosts()
{
    // The masked ghost sets dynamicMask, and the polar one sets polar with stretching and a thin 1
    // x 0.05 size.
    auto masked = std::make_shared<Ghost>("masked");
    masked->distance->value = 0.5f;
    masked->dynamicMask->value = true;
    auto polar = std::make_shared<Ghost>("polar");
    polar->distance->value = 0.7f;
    polar->polar->value = true;
    polar->polarStretching->value = 0.3f;
    polar->dimensions->value = {1.0f, 0.05f};
    return {masked, polar};
}

class ResultReuseTest : public StagesTest {
protected:
    // Turns ghost generation on, saves the project's ghost group and replaces its ghosts with the
    // two test ghosts. It then forgets kept results, so the first render of each test cannot reuse
    // results from a previous test.
    void SetUp() override
    {
        StagesTest::SetUp();
        pipelineParameterManager->ghosts->generateGhosts->value = true;
        GhostGroup& group = pipelineParameterManager->ghosts->general->ghostsList->value;
        savedGroup = group;
        group.clearGhosts();
        for (const auto& ghost : testGhosts())
            group.addGhost(ghost);
        forgetReusedResults();
    }
    void TearDown() override
    {
        // Puts the saved group back and forgets again, so results kept from the test ghosts cannot
        // reach the next test.
        pipelineParameterManager->ghosts->general->ghostsList->value = savedGroup;
        forgetReusedResults();
        StagesTest::TearDown();
    }

    // Renders, then reads the texture the selection maps to. A missing texture is recorded as a
    // failure and gives an empty Pixels instead of a null dereference.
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

    GhostGroup savedGroup;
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

// One input that a kept result depends on: how to change it and put it back,
// and an output that shows the change.
struct InputChange {
    const char* name;
    OutputSelection output;
    // change must run before restore: restore writes back what change saved.
    std::function<void()> change;
    std::function<void()> restore;
};

// The saved value lives in a shared_ptr held by both lambdas. change records the parameter's value
// at the moment it runs, not when the case is built, so it captures the state left by the
// preceding fresh render. T must be default-constructible for the initial slot.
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

// at() throws for an index past the group. inputChanges and stageEdits call this with 0 and 1, so
// they must be built after SetUp has put in the two test ghosts.
std::shared_ptr<Ghost> ghostAt(size_t index)
{
    return pipelineParameterManager->ghosts->general->ghostsList->value.ghosts.at(index);
}

// One change of each kind of input a kept result reads, each shown by the
// cheapest output that depends on it.
std::vector<InputChange> inputChanges()
{
    // Built inside each test after SetUp, so every parameter pointer and ghostAt refers to the
    // current project and its test ghosts.
    const PipelineParameterManager& p = *pipelineParameterManager;
    std::vector<InputChange> changes = {
        parameterChange("camera parameter", OutputFlare, p.camera->aperture->apertureBlades, 3),
        parameterChange("flare palette", OutputGlow, p.flareGeneration->coloring->flareSecondaryColor,
                        Color(0.1f, 0.9f, 0.2f, 1.0f)),
        parameterChange("glow kernel size", OutputGlow, p.glow->glowScale, LinkedPair<float>(0.3f, 0.6f)),
        parameterChange("replaced flare", OutputGlow, p.flareGeneration->overrideFlare, true),
        parameterChange("particle seed", OutputLensDirtGenerator, p.lensDirt->generator->smudges->smudgesSeed, 77),
        parameterChange("resolution", OutputLensDirtGenerator, p.projectResolution,
                        LinkedPair<int>(256, 200, false)),
        parameterChange("bit depth", OutputFlare, guiParameterManager->highBitDepth, true),
        parameterChange("chirp kernel", OutputGhosts, p.ghosts->texture->ghostTextureRinging, 0.9f),
        parameterChange("lens mask", OutputGhosts, p.camera->lens->lensTextureMaskSize, 0.3f),
        parameterChange("prevent tiling", OutputGhosts, p.preventTiling, true),
        parameterChange("ghost kernel size", OutputGhosts, ghostAt(0)->dimensions, LinkedPair<float>(0.9f, 0.4f)),
        parameterChange("polar ghost kernel size", OutputGhosts, ghostAt(1)->dimensions,
                        LinkedPair<float>(0.5f, 0.2f)),
        parameterChange("ghost gradient", OutputGhosts, ghostAt(0)->applyGradient, true),
    };
    // Added only when there is a second lens image to switch to. Preset 0 becomes 1, and any other
    // preset becomes 0.
    if (getLensTextures().size() > 1)
        changes.push_back(parameterChange("lens image", OutputCamera, p.camera->lensTexturePreset,
                                          p.camera->lensTexturePreset->value == 0 ? 1 : 0));
    // Removing a ghost is not one parameter value, so this case copies the whole group before
    // deleting the first ghost, and restore assigns the copy back.
    auto saved = std::make_shared<GhostGroup>();
    changes.push_back({"ghost removed", OutputGhosts,
                       [saved] {
                           GhostGroup& group = pipelineParameterManager->ghosts->general->ghostsList->value;
                           *saved = group;
                           group.deleteGhost(0);
                       },
                       [saved] { pipelineParameterManager->ghosts->general->ghostsList->value = *saved; }});
    return changes;
}

// For each case, a fresh render gives the baseline. After the change, a render that may reuse kept
// results must differ from the baseline, or the case tests nothing, and must match a fresh render.
// After restore, it must give the baseline back bit for bit.
TEST_F(ResultReuseTest, EachChangedInputGivesWhatAFreshRunGives)
{
    for (const InputChange& input : inputChanges()) {
        SCOPED_TRACE(input.name);
        const Pixels before = renderFresh(input.output);

        input.change();
        const Pixels changed = renderAndRead(input.output);
        EXPECT_FALSE(samePixels(changed, before)) << "the change shows nowhere, so the case proves nothing";
        // renderFresh forgets everything kept first, so the comparison is against a run that
        // reuses nothing.
        EXPECT_TRUE(samePixels(changed, renderFresh(input.output)));

        // Back to the first inputs, with the results of both kept meanwhile.
        input.restore();
        // Both the changed and the fresh results are kept at this point, and neither may stand in
        // for the restored inputs.
        EXPECT_TRUE(samePixels(renderAndRead(input.output), before));
    }
}

// One parameter of each stage, as a person moves it between two renders of
// the composite.
std::vector<InputChange> stageEdits()
{
    const PipelineParameterManager& p = *pipelineParameterManager;
    return {
        parameterChange("Camera", OutputComposite, p.camera->aperture->apertureBlades, 7),
        parameterChange("Flare Generation", OutputComposite, p.flareGeneration->processing->flareSmoothingAmount,
                        0.4f),
        parameterChange("Flaremap", OutputComposite, p.flaremap->custom->flaremapPosition,
                        LinkedPair<float>(0.45f, 0.2f)),
        parameterChange("Glow", OutputComposite, p.glow->glowBrightness, 1.5f),
        parameterChange("Lens Dirt generator", OutputComposite, p.lensDirt->generator->smudges->smudgesBrightness,
                        1.6f),
        parameterChange("Lens Dirt dust", OutputComposite, p.lensDirt->generator->dustParticles->dustParticlesCount,
                        40),
        parameterChange("Lens Dirt defocus", OutputComposite, p.lensDirt->defocus->appearance->lensDirtDistortion,
                        0.3f),
        parameterChange("Lens Dirt kernel", OutputComposite,
                        p.lensDirt->defocus->appearance->lensDirtGlowInfluence, 0.2f),
        parameterChange("Ghost texture", OutputComposite, p.ghosts->texture->ghostTextureDefocusAmount, 0.2f),
        parameterChange("one ghost", OutputComposite, ghostAt(0)->offset, LinkedPair<float>(0.2f, -0.1f)),
        parameterChange("the polar ghost", OutputComposite, ghostAt(1)->brightness, 3.0f),
        parameterChange("Advanced Deflicker", OutputComposite, p.advancedDeflicker, true),
        parameterChange("Composite", OutputComposite, p.composite->ghostsBrightness, 4.0f),
    };
}

// The render after an edit reruns only what depends on the edited value:
// it must give what a fresh run gives, and the value put back the first
// picture again, with the results of both kept meanwhile.
TEST_F(ResultReuseTest, AnEditOfEachStageGivesWhatAFreshRunGivesAndItsReturnTheFirstPicture)
{
    for (const InputChange& edit : stageEdits()) {
        SCOPED_TRACE(edit.name);
        const Pixels before = renderFresh(edit.output);
        // A second render with unchanged inputs, so the edit follows a run that itself reused kept
        // results, as when a person edits between renders.
        render(edit.output);

        edit.change();
        const Pixels edited = renderAndRead(edit.output);
        EXPECT_FALSE(samePixels(edited, before)) << "the edit shows nowhere, so the case proves nothing";
        EXPECT_TRUE(samePixels(edited, renderFresh(edit.output)));

        edit.restore();
        EXPECT_TRUE(samePixels(renderAndRead(edit.output), before));
    }
}

// The composite runs first with kept results filled in. Each output selection rendered after it,
// reusing what the composite kept, must equal that output rendered with everything forgotten.
TEST_F(ResultReuseTest, EveryOutputSelectionAfterACompositeShowsItsOwnFreshResult)
{
    const OutputSelection outputs[] = {OutputCamera,          OutputFlare,          OutputGlow,
                                       OutputLensDirtGenerator, OutputLensDirtKernel, OutputLensDirtDefocus,
                                       OutputGhosts,          OutputSelectedGhost,  OutputComposite};
    render(OutputComposite);
    for (OutputSelection output : outputs) {
        SCOPED_TRACE(static_cast<int>(output));
        const Pixels reused = renderAndRead(output);
        EXPECT_TRUE(samePixels(reused, renderFresh(output)));
    }
}

// Two composites settle the kept results before counting. Texture ids act as a creation counter,
// so the third composite must add no id of its own.
TEST_F(ResultReuseTest, AWarmRunCreatesNoTexture)
{
    render(OutputComposite);
    render(OutputComposite);
    const int before = nextTextureId();
    render(OutputComposite);
    // nextTextureId() makes one texture itself.
    EXPECT_EQ(nextTextureId(), before + 1);
    // Kernel spectra are kept, and their total size stays within the budget.
    EXPECT_GT(keptKernelSpectrumCount(), 0u);
    EXPECT_LE(keptKernelSpectrumBytes(), kernelSpectrumBudget);
}

// Signatures match on bit patterns and kinds of value, not on numeric equality: NaN matches NaN,
// while 0.0 and -0.0 differ, and so do int32 1 and uint32 1. Strings keep their boundaries, so
// "ab" then "c" differs from "a" then "bc", and order counts. A signature marked changing matches
// nothing, not even another marked the same way, and the mark carries through nesting.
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
