// The ghosts stage through whole pipeline runs: a group of several kinds of
// ghost stays finite in both working formats, hidden ghosts add nothing, the
// selected ghost is rendered on its own, and template previews are drawn.

#include "StagesTestSupport.h"

#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/TextureRegistries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::shared_ptr<Ghost> plainGhost(const char* name, float distance)
{
    auto ghost = std::make_shared<Ghost>(name);
    ghost->distance->value = distance;
    // Every test ghost is mirrored on both axes and differs from the others only in distance and
    // the options set afterwards.
    ghost->mirrorMode->value = MirrorDiagonally;
    return ghost;
}

// One ghost per rendering path: plain, polar, scattered copies in colour,
// and every switch of the later steps at once.
std::vector<std::shared_ptr<Ghost>> variedGhosts()
{
    auto polar = plainGhost("ring", 0.6f);
    polar->polar->value = true;
    polar->polarStretching->value = 0.3f;
    // The polar ghost is a thin full ring, 1 by 0.02.
    polar->dimensions->value = {1.0f, 0.02f};

    auto multiple = plainGhost("chain", 0.8f);
    // Four scattered copies with colour variation, and the gradient applied to each.
    multiple->multiplicityType->value = Multiple;
    multiple->multiCount->value = 4;
    multiple->multiSpread->value = 0.7f;
    multiple->multiColorVariation->value = 0.5f;
    multiple->applyGradient->value = true;

    // Every switchable later step is on at once, together with distortion and bending.
    auto everything = plainGhost("halo", 0.4f);
    everything->outsideMask->value = true;
    everything->insideMask->value = true;
    everything->dynamicMask->value = true;
    everything->applyBlackHoleDistortion->value = true;
    everything->centerLines->value = true;
    everything->dispersion->value = true;
    everything->distortion->value = 0.5f;
    everything->bending->value = 3.0f;

    return {plainGhost("disc", 0.5f), polar, multiple, everything};
}

void setGroup(const std::vector<std::shared_ptr<Ghost>>& ghosts)
{
    // Replaces the pipeline's ghost group with one holding exactly the given ghosts, in order. An
    // empty list gives an empty group.
    GhostGroup group("test group");
    for (const auto& ghost : ghosts)
        group.addGhost(ghost);
    pipelineParameterManager->ghosts->general->ghostsList->value = group;
}

class GhostsStageTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        // Ghost generation is switched on for every test in this fixture. Without it the stage
        // would have nothing to render.
        pipelineParameterManager->ghosts->generateGhosts->value = true;
    }
};

TEST_F(GhostsStageTest, SeveralGhostsGiveFiniteOutputsInBothFormats)
{
    for (bool highBitDepth : {false, true}) {
        SCOPED_TRACE(highBitDepth ? "32-bit" : "16-bit");
        // Both bit depths run in the same test, so each one rebuilds its ghosts and group from
        // scratch.
        setHighBitDepth(highBitDepth);
        auto ghosts = variedGhosts();
        setGroup(ghosts);

        render(OutputGhosts);
        Pixels sum = readPixels(getStageOutputTextures().ghosts);
        EXPECT_TRUE(sum.allFinite());
        EXPECT_GT(sum.colourSum(), 0.0);
        EXPECT_EQ(sum.width, 80u); // a quarter of 320
        for (const auto& ghost : ghosts) {
            // Each ghost's own texture is found by its id. Each must be lit, so no rendering path
            // drops its ghost.
            Pixels own = readPixels(getGhostTextureMap().getGhostTexture(ghost->getId()));
            EXPECT_TRUE(own.allFinite()) << ghost->getName();
            EXPECT_GT(own.colourSum(), 0.0) << ghost->getName();
        }

        // Index 2 is "chain", the ghost with scattered copies.
        pipelineParameterManager->ghosts->general->currentlySelectedGhost->value = 2;
        render(OutputSelectedGhost);
        EXPECT_TRUE(readPixels(getGhostTextureMap().getGhostTexture(ghosts[2]->getId())).allFinite());

        render(OutputComposite);
        Pixels composite = readPixels(getStageOutputTextures().composite);
        EXPECT_TRUE(composite.allFinite());
        EXPECT_GT(composite.colourSum(), 0.0);
    }
}

// Without distortion the ghost skips the lens model's two passes; a
// distortion too small to move anything still takes them, and must give the
// same ghost up to rounding.
TEST_F(GhostsStageTest, AnUndistortedGhostMatchesOneDistortedByAVanishingAmount)
{
    auto multiple = plainGhost("chain", 0.8f);
    multiple->multiplicityType->value = Multiple;
    multiple->multiCount->value = 3;
    auto polar = plainGhost("ring", 0.6f);
    polar->polar->value = true;
    polar->dimensions->value = {1.0f, 0.05f};
    for (const auto& ghost : {plainGhost("disc", 0.5f), multiple, polar}) {
        SCOPED_TRACE(ghost->getName());
        setGroup({ghost});
        // Exactly 0 takes the short path; 1e-9 forces the two lens-model passes with practically
        // no displacement.
        ghost->distortion->value = 0.0f;
        render(OutputGhosts);
        const Pixels skipped = readPixels(getStageOutputTextures().ghosts);
        ghost->distortion->value = 1e-9f;
        render(OutputGhosts);
        const Pixels full = readPixels(getStageOutputTextures().ghosts);

        ASSERT_EQ(skipped.values.size(), full.values.size());
        // The brightest channel sets the scale, so the tolerance of 0.2% of it is relative to the
        // ghost's brightness.
        float largest = 0.0f;
        for (const glm::vec4& v : full.values)
            largest = std::max({largest, v.r, v.g, v.b});
        ASSERT_GT(largest, 0.0f);
        for (size_t i = 0; i < full.values.size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(skipped.values[i][c], full.values[i][c], 2e-3f * largest) << "texel " << i << " channel " << c;
    }
}

TEST_F(GhostsStageTest, AHiddenGhostContributesNothing)
{
    auto shown = plainGhost("shown", 0.5f);
    auto hidden = plainGhost("hidden", 0.8f);
    // The hidden ghost is made brighter, so any leak into the sum would show.
    hidden->brightness->value = 2.0f;
    setGroup({shown});
    render(OutputGhosts);
    Pixels alone = readPixels(getStageOutputTextures().ghosts);

    hidden->visibility->value = false;
    setGroup({shown, hidden});
    render(OutputGhosts);
    Pixels withHidden = readPixels(getStageOutputTextures().ghosts);
    ASSERT_EQ(alone.values.size(), withHidden.values.size());
    for (size_t i = 0; i < alone.values.size(); ++i)
        ASSERT_EQ(alone.values[i], withHidden.values[i]) << i;

    // The flag is changed on the ghost object already handed to the group. With both ghosts
    // hidden, the sum must be exactly black.
    shown->visibility->value = false;
    render(OutputGhosts);
    EXPECT_EQ(readPixels(getStageOutputTextures().ghosts).colourSum(), 0.0);
}

TEST_F(GhostsStageTest, SelectedGhostIsRenderedEvenWhenHidden)
{
    auto first = plainGhost("first", 0.5f);
    auto second = plainGhost("second", 0.7f);
    second->visibility->value = false;
    setGroup({first, second});
    auto& map = getGhostTextureMap();
    // Its texture is erased first, so finding it after the render proves this render created it.
    map.textures.erase(second->getId());

    // Index 1 is the hidden "second" ghost.
    pipelineParameterManager->ghosts->general->currentlySelectedGhost->value = 1;
    render(OutputSelectedGhost);
    ASSERT_TRUE(map.textures.count(second->getId()));
    Pixels own = readPixels(map.getGhostTexture(second->getId()));
    EXPECT_GT(own.colourSum(), 0.0);

    // An index past the group renders nothing and reports nothing.
    map.textures.erase(first->getId());
    pipelineParameterManager->ghosts->general->currentlySelectedGhost->value = 2;
    render(OutputSelectedGhost);
    // "first" was erased and not recreated, so an out-of-range index rendered no ghost.
    EXPECT_FALSE(map.textures.count(first->getId()));
}

TEST_F(GhostsStageTest, TemplatePreviewsAreRenderedOnRequest)
{
    ASSERT_FALSE(ghostTemplates.empty()) << "the default presets hold ghost templates";
    setGroup({});
    // One-shot request: the render must clear the flag once the previews are drawn.
    getAppState().renderGhostPresetsOnce = true;
    render(OutputGhosts);
    EXPECT_FALSE(getAppState().renderGhostPresetsOnce);
    const auto flaremap = getStageOutputTextures().ghostFlaremap;
    int lit = 0;
    for (const auto& ghostTemplate : ghostTemplates) {
        auto texture = getGhostTextureMap().getGhostTexture(ghostTemplate->getId());
        // Each preview is drawn at the flaremap's size.
        EXPECT_EQ(texture->getWidth(), flaremap->getWidth()) << ghostTemplate->getName();
        EXPECT_EQ(texture->getHeight(), flaremap->getHeight()) << ghostTemplate->getName();
        Pixels preview = readPixels(texture);
        EXPECT_TRUE(preview.allFinite()) << ghostTemplate->getName();
        // Only finiteness is required of every preview; at least one template must give a lit
        // image.
        lit += preview.colourSum() > 0.0 ? 1 : 0;
    }
    EXPECT_GT(lit, 0);
    // An empty group sums to black.
    EXPECT_EQ(readPixels(getStageOutputTextures().ghosts).colourSum(), 0.0);
}

TEST_F(GhostsStageTest, LivePreviewFollowsTheOpenPresetPanel)
{
    ASSERT_FALSE(ghostTemplates.empty());
    setGroup({});
    auto& map = getGhostTextureMap();
    // The first template's id is checked before and after the panel opens.
    const int id = ghostTemplates.front()->getId();
    pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate->value = 0;
    guiParameterManager->presetBrowserMode->value = SingleGhosts;

    // While the preset panel is closed, no live preview texture is made for the selected template.
    getAppState().openPanels[PanelGhostPresets] = false;
    map.textures.erase(id);
    render(OutputGhosts);
    EXPECT_FALSE(map.textures.count(id));

    getAppState().openPanels[PanelGhostPresets] = true;
    render(OutputGhosts);
    EXPECT_TRUE(map.textures.count(id));

    // A template index past the list renders nothing.
    pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate->value = 99;
    // This render must not fail on the out-of-range index. The panel flag is then set back to
    // closed, as at the start of the test.
    render(OutputGhosts);
    getAppState().openPanels[PanelGhostPresets] = false;
}

} // namespace
