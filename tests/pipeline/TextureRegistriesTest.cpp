/*
 * Tests the pipeline's texture registries: the placeholder pictures that a fresh output registry
 * shows, the fixed set of input textures, how an output selection maps to a slot, and how the
 * per-ghost texture map makes and prunes its entries. The fixture copies the ghost group held by
 * the pipeline parameter manager before each test and writes it back afterwards, so a test may
 * clear the group and add ghosts freely. Textures are compared as shared pointers, so each check
 * proves which object a lookup returned, not just that the contents match.
 */
#include "StagesTestSupport.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/PlaceholderTextures.h"
#include "pipeline/TextureRegistries.h"

#include <memory>
#include <vector>

namespace {

using gputest::hasMessage;

class TextureRegistriesTest : public StagesTest {
protected:
    // The group is copied by value after the base set-up, so the copy is what TearDown writes back
    // over whatever the test left in the live group.
    void SetUp() override
    {
        StagesTest::SetUp();
        savedGroup = pipelineParameterManager->ghosts->general->ghostsList->value;
    }
    // The saved group goes back before the base tear-down, the reverse of the order in SetUp.
    void TearDown() override
    {
        pipelineParameterManager->ghosts->general->ghostsList->value = savedGroup;
        StagesTest::TearDown();
    }

    // Returns a reference, so clearGhosts and addGhost act on the live group that the registries
    // read.
    static GhostGroup& group() { return pipelineParameterManager->ghosts->general->ghostsList->value; }
    // Every added ghost carries the same name, so the tests tell ghosts apart only by getId.
    static std::shared_ptr<Ghost> addGhost()
    {
        auto ghost = std::make_shared<Ghost>("Test Ghost");
        group().addGhost(ghost);
        return ghost;
    }

    GhostGroup savedGroup;
};

TEST_F(TextureRegistriesTest, AFreshRegistryShowsThePlaceholderInEverySlot)
{
    const StageOutputTextures fresh;
    // The reference binds to the registry's own shared pointer, so the identity checks below
    // compare against the object held there.
    const std::shared_ptr<TextureVK>& placeholder = getPlaceholderTextures().missingIcon;
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->getWidth(), 128u);
    EXPECT_GT(placeholder->getMipLevels(), 1u);
    // Fourteen slots are listed, and each must hold this very placeholder object rather than a
    // copy of it.
    for (const auto* slot :
         {&fresh.lensMask, &fresh.camera, &fresh.colorPalette, &fresh.flare, &fresh.flaremapSource, &fresh.flaremap,
          &fresh.glow, &fresh.lensDirt, &fresh.lensDirtKernel, &fresh.lensDirtDefocus, &fresh.ghostKernel,
          &fresh.ghostFlaremap, &fresh.ghosts, &fresh.composite})
        EXPECT_EQ(*slot, placeholder);
    EXPECT_EQ(getPlaceholderTextures().noGhostImage->getWidth(), 256u);

    // The icons are white pictures on transparent ground.
    const Pixels icon = readPixels(placeholder);
    // Pixel (2, 2) lies in the transparent ground near the corner, away from the picture.
    const glm::vec4 corner = icon.at(2, 2);
    EXPECT_NEAR(corner.a, 0.0f, 1e-3f);
    // Summing alpha shows that the icon is not blank: for a 128 by 128 icon the total must exceed
    // 0.05 × 16384 = 819.2.
    float opaque = 0.0f;
    for (const glm::vec4& v : icon.values)
        opaque += v.a;
    EXPECT_GT(opaque, 0.05f * static_cast<float>(icon.values.size()));
}

TEST_F(TextureRegistriesTest, InputTexturesAreTheSixDefaultsInOrder)
{
    InputTextures& inputs = getInputTextures();
    const std::vector<std::shared_ptr<TextureVK>> all = inputs.all();
    // all() must give exactly six entries, in the order background, lens, flare, flaremap, lens
    // dirt, lens dirt defocus.
    ASSERT_EQ(all.size(), 6u);
    const std::vector<std::shared_ptr<TextureVK>> expected = {inputs.background, inputs.lens, inputs.flare,
                                                              inputs.flaremap, inputs.lensDirt, inputs.lensDirtDefocus};
    EXPECT_EQ(all, expected);
    // texture() is checked against all() indexed by the enum value, so this holds only while the
    // override enumeration counts from 0 in the same order as all().
    for (int which = OverrideBackground; which <= OverrideLensDirtDefocus; ++which)
        EXPECT_EQ(inputs.texture(static_cast<OverridableTextures>(which)), all[static_cast<size_t>(which)]);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(all[i]);
        EXPECT_FALSE(all[i]->isFailed());
        EXPECT_EQ(all[i]->getMipLevels(), 1u);
        // Index 2 is the flare input, the only one stored as 32-bit floats; the other five are
        // 8-bit RGBA.
        EXPECT_EQ(all[i]->getFormat(), i == 2 ? VK_FORMAT_R32G32B32A32_SFLOAT : VK_FORMAT_R8G8B8A8_UNORM);
        EXPECT_LE(all[i]->getCreationTime(), inputs.creationTime);
    }
    EXPECT_EQ(inputs.background->getWidth(), 1920u);
    EXPECT_EQ(inputs.flare->getWidth(), 1024u);
}

TEST_F(TextureRegistriesTest, OutputSelectionShowsItsSlot)
{
    StageOutputTextures& o = getStageOutputTextures();
    // A full copy of the registry, assigned back at the end so that the replaced slots do not leak
    // into later tests.
    const StageOutputTextures saved = o;
    // Give each slot a texture of its own so that a mix-up shows.
    std::vector<std::shared_ptr<TextureVK>> own;
    // Eleven slots each get a distinct 8 by 8 texture, so a lookup that returned the wrong slot
    // would fail the identity check.
    for (auto* slot : {&o.camera, &o.flare, &o.flaremapSource, &o.glow, &o.lensDirt, &o.lensDirtKernel,
                       &o.lensDirtDefocus, &o.ghosts, &o.composite, &o.colorPalette, &o.flaremap}) {
        own.push_back(makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM));
        *slot = own.back();
    }
    // The background selection is answered from the input registry, not from an output slot.
    EXPECT_EQ(outputSelectionToTexture(OutputBackground), getInputTextures().background);
    EXPECT_EQ(outputSelectionToTexture(OutputCamera), o.camera);
    EXPECT_EQ(outputSelectionToTexture(OutputFlare), o.flare);
    // The flaremap selection shows flaremapSource, not the flaremap slot.
    EXPECT_EQ(outputSelectionToTexture(OutputFlaremap), o.flaremapSource);
    EXPECT_EQ(outputSelectionToTexture(OutputGlow), o.glow);
    EXPECT_EQ(outputSelectionToTexture(OutputLensDirtGenerator), o.lensDirt);
    EXPECT_EQ(outputSelectionToTexture(OutputLensDirtKernel), o.lensDirtKernel);
    EXPECT_EQ(outputSelectionToTexture(OutputLensDirtDefocus), o.lensDirtDefocus);
    EXPECT_EQ(outputSelectionToTexture(OutputComposite), o.composite);

    clearMessages();
    // Selection 11 matches no known value: the lookup falls back to the composite slot and posts
    // an error message.
    EXPECT_EQ(outputSelectionToTexture(11), o.composite);
    EXPECT_TRUE(hasMessage(Error, "Output Selection to Texture", "Unknown Output Selection!"));

    // Ghosts: the rendering only while ghosts are generated and exist.
    const std::shared_ptr<TextureVK>& noGhost = getPlaceholderTextures().noGhostImage;
    // The ghost rendering is shown only while generation is on and the group has at least one
    // ghost; in the other two cases traced here the lookup gives the no-ghost picture.
    group().clearGhosts();
    pipelineParameterManager->ghosts->generateGhosts->value = true;
    EXPECT_EQ(outputSelectionToTexture(OutputGhosts), noGhost);
    addGhost();
    EXPECT_EQ(outputSelectionToTexture(OutputGhosts), o.ghosts);
    pipelineParameterManager->ghosts->generateGhosts->value = false;
    EXPECT_EQ(outputSelectionToTexture(OutputGhosts), noGhost);
    o = saved;
}

TEST_F(TextureRegistriesTest, SelectedGhostOutsideTheGroupShowsTheNoGhostPicture)
{
    group().clearGhosts();
    const std::shared_ptr<Ghost> first = addGhost();
    const std::shared_ptr<Ghost> second = addGhost();
    int& selected = pipelineParameterManager->ghosts->general->currentlySelectedGhost->value;
    const std::shared_ptr<TextureVK>& noGhost = getPlaceholderTextures().noGhostImage;

    // The selection counts from 0, so 1 picks the second ghost added.
    selected = 1;
    EXPECT_EQ(getSelectedGhostTexture(), getGhostTextureMap().getGhostTexture(second->getId()));
    EXPECT_EQ(outputSelectionToTexture(OutputSelectedGhost), getGhostTextureMap().getGhostTexture(second->getId()));
    // One past the end, and indices below 0 (from a file or a host control).
    for (int index : {2, 99, -1, -50}) {
        SCOPED_TRACE(index);
        selected = index;
        EXPECT_FALSE(getSelectedGhostTexture());
        EXPECT_EQ(outputSelectionToTexture(OutputSelectedGhost), noGhost);
    }
    selected = 0;
    EXPECT_EQ(getSelectedGhostTexture(), getGhostTextureMap().getGhostTexture(first->getId()));
}

TEST_F(TextureRegistriesTest, GhostTextureIsMadeOnceAtTheGhostPrecision)
{
    // With a 1920 by 1080 resolution and Quarter precision, the ghost texture is expected at 1920
    // / 4 = 480 by 1080 / 4 = 270.
    setResolution(1920, 1080);
    pipelineParameterManager->ghosts->general->ghostsPrecision->value = Quarter;
    const std::shared_ptr<Ghost> ghost = addGhost();
    GhostTextureMap& map = getGhostTextureMap();
    const std::shared_ptr<TextureVK> texture = map.getGhostTexture(ghost->getId());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), 480u);
    EXPECT_EQ(texture->getHeight(), 270u);
    EXPECT_GT(texture->getMipLevels(), 1u);
    // A second lookup for the same id must return the same object, so the texture is made only on
    // the first request.
    EXPECT_EQ(map.getGhostTexture(ghost->getId()), texture);
    // Shown before the ghost is rendered: black, not what the memory held.
    const Pixels pixels = readPixels(texture);
    // Every pixel must read as opaque black, (0, 0, 0, 1).
    for (const glm::vec4& v : pixels.values)
        ASSERT_EQ(v, glm::vec4(0, 0, 0, 1));
}

TEST_F(TextureRegistriesTest, PruningKeepsCurrentGhostsAndTemplatesOnly)
{
    group().clearGhosts();
    const std::shared_ptr<Ghost> kept = addGhost();
    const std::shared_ptr<Ghost> deleted = addGhost();
    GhostTextureMap& map = getGhostTextureMap();
    map.getGhostTexture(kept->getId());
    map.getGhostTexture(deleted->getId());

    ASSERT_FALSE(ghostTemplates.empty());
    ASSERT_FALSE(ghostGroupTemplates.empty());
    const int ghostTemplate = ghostTemplates.front()->getId();
    const int groupTemplate = ghostGroupTemplates.front()->getId();
    // -1 stands for a group template without ghosts, and the checks on a ghost inside a group
    // template are then skipped.
    const int ghostInsideGroupTemplate = ghostGroupTemplates.front()->ghosts.empty()
                                             ? -1
                                             : ghostGroupTemplates.front()->ghosts.front()->getId();
    const std::shared_ptr<TextureVK> preview = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    // All the template entries share one preview texture, so the checks after the render can tell
    // that the kept entries were left untouched.
    map.textures[ghostTemplate] = preview;
    map.textures[groupTemplate] = preview;
    if (ghostInsideGroupTemplate >= 0)
        map.textures[ghostInsideGroupTemplate] = preview;
    // An entry keyed by the live group's own id, which the render is expected to remove.
    map.textures[group().getId()] = preview;

    group().removeGhost(deleted.get());
    // Rendering a frame is what prunes the map here: afterwards only current ghosts and the two
    // top-level templates keep their entries.
    render(OutputBackground);

    EXPECT_TRUE(map.textures.contains(kept->getId()));
    EXPECT_FALSE(map.textures.contains(deleted->getId()));
    ASSERT_TRUE(map.textures.contains(ghostTemplate));
    ASSERT_TRUE(map.textures.contains(groupTemplate));
    EXPECT_EQ(map.textures.at(ghostTemplate), preview);
    EXPECT_EQ(map.textures.at(groupTemplate), preview);
    EXPECT_FALSE(map.textures.contains(group().getId()));
    if (ghostInsideGroupTemplate >= 0) {
        EXPECT_FALSE(map.textures.contains(ghostInsideGroupTemplate));
    }
}

} // namespace
