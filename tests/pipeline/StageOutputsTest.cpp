/*
 * Renders the pipeline through the StagesTest fixture and checks what the stage outputs hold. The
 * checks cover sizes, mip levels and format per precision, and finite values in both bit depths
 * for every stage slot and every selectable output. They also cover a lit flaremap, glow and
 * composite at small resolutions with an off-centre spot, and that re-rendering the same output
 * makes no new texture. Each test sets parameters, calls render, then reads textures back through
 * getStageOutputTextures and readPixels.
 */
#include "StagesTestSupport.h"

#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/TextureRegistries.h"

#include <string>
#include <vector>

namespace {

// Pairs a trace name with a pointer to a StageOutputTextures member, so one loop can name, fetch
// and read each texture through o.*member.
struct Slot {
    const char* name;
    std::shared_ptr<TextureVK> StageOutputTextures::*member;
};

// The stage textures a composite render fills, walked by the finite-values test; the order only
// sets the order of the traces.
const std::vector<Slot> renderedSlots = {
    {"lensMask", &StageOutputTextures::lensMask},
    {"camera", &StageOutputTextures::camera},
    {"colorPalette", &StageOutputTextures::colorPalette},
    {"flare", &StageOutputTextures::flare},
    {"flaremapSource", &StageOutputTextures::flaremapSource},
    {"flaremap", &StageOutputTextures::flaremap},
    {"glow", &StageOutputTextures::glow},
    {"lensDirt", &StageOutputTextures::lensDirt},
    {"lensDirtKernel", &StageOutputTextures::lensDirtKernel},
    {"lensDirtDefocus", &StageOutputTextures::lensDirtDefocus},
    {"composite", &StageOutputTextures::composite},
};

class StageOutputsTest : public StagesTest {};

TEST_F(StageOutputsTest, SizesAt1920x1080ForEachPrecision)
{
    setResolution(1920, 1080);
    for (PrecisionType precision : {Minimum, Quarter, Half, Full}) {
        SCOPED_TRACE(static_cast<int>(precision));
        // Glow and lens-dirt defocus are set to the same precision, so both reduced rows below use
        // the same factor.
        pipelineParameterManager->glow->glowPrecision->value = precision;
        pipelineParameterManager->lensDirt->defocus->appearance->lensDirtPrecision->value = precision;
        render(OutputComposite);
        // Scales a full-resolution side by the precision's factor; the cast to uint32_t cuts a
        // fractional product down rather than rounding it.
        const auto reduced = [precision](int side) {
            return static_cast<uint32_t>(static_cast<float>(side) * precisionToFactor(precision));
        };
        struct Expected {
            const char* name;
            std::shared_ptr<TextureVK> texture;
            uint32_t width, height;
            bool mipmapped;
        };
        const StageOutputTextures& o = getStageOutputTextures();
        // Only glow and lens-dirt defocus follow the precision; the rest keep 1024 squares, 500 by
        // 100 or the full 1920 by 1080, and mipmapped only asks whether more than one level
        // exists, not how many.
        const std::vector<Expected> expected = {
            {"lensMask", o.lensMask, 1024, 1024, false},
            {"camera", o.camera, 1024, 1024, true},
            {"colorPalette", o.colorPalette, 500, 100, false},
            {"flare", o.flare, 1024, 1024, true},
            {"flaremapSource", o.flaremapSource, 1920, 1080, true},
            {"flaremap", o.flaremap, 1920, 1080, true},
            {"glow", o.glow, reduced(1920), reduced(1080), false},
            {"lensDirt", o.lensDirt, 1920, 1080, true},
            {"lensDirtKernel", o.lensDirtKernel, 1024, 1024, false},
            {"lensDirtDefocus", o.lensDirtDefocus, reduced(1920), reduced(1080), false},
            {"composite", o.composite, 1920, 1080, true},
        };
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.name);
            EXPECT_EQ(e.texture->getWidth(), e.width);
            EXPECT_EQ(e.texture->getHeight(), e.height);
            EXPECT_EQ(e.texture->getMipLevels() > 1, e.mipmapped);
            // Every stage texture is expected in the preferred working format, the fixed-size ones
            // included.
            EXPECT_EQ(e.texture->getFormat(), preferredFormat());
        }
    }
}

TEST_F(StageOutputsTest, EveryOutputIsFiniteWithTheDefaultProjectInBothFormats)
{
    setResolution(1920, 1080);
    for (bool highBitDepth : {false, true}) {
        SCOPED_TRACE(highBitDepth ? "32-bit float" : "16-bit float");
        setHighBitDepth(highBitDepth);
        render(OutputComposite);
        const StageOutputTextures& o = getStageOutputTextures();
        for (const Slot& slot : renderedSlots) {
            SCOPED_TRACE(slot.name);
            // Binds the slot's shared_ptr inside the output struct by reference, without copying
            // it.
            const std::shared_ptr<TextureVK>& texture = o.*slot.member;
            EXPECT_EQ(texture->getFormat(), preferredFormat());
            const Pixels pixels = readPixels(texture);
            EXPECT_TRUE(pixels.allFinite());
        }
        // Every output a user may select, the ghost ones included.
        for (int output = OutputBackground; output <= OutputComposite; ++output) {
            SCOPED_TRACE("output " + std::to_string(output));
            const std::shared_ptr<TextureVK> texture = outputSelectionToTexture(output);
            // A null texture would be dereferenced by readPixels, so the assert ends the test
            // instead.
            ASSERT_TRUE(texture);
            EXPECT_TRUE(readPixels(texture).allFinite());
        }
        // The composite within [0, 1].
        const Pixels composite = readPixels(o.composite);
        // The colour sum must end up positive, so an all-black composite that stays within [0, 1]
        // still fails; alpha is neither range-checked nor summed.
        double sum = 0.0;
        for (const glm::vec4& v : composite.values) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(v[c], 0.0f);
                EXPECT_LE(v[c], 1.0f);
                sum += v[c];
            }
        }
        EXPECT_GT(sum, 0.0);
    }
}

TEST_F(StageOutputsTest, SmallResolutionsKeepTheGlowAndTheComposite)
{
    // The spot of light sits where a host puts it on a layer: on whole
    // pixels, which on a small layer lay between the flaremap's pixel centres.
    struct Case {
        int width;
        int height;
        glm::vec2 pixel;
    };
    const Case cases[] = {
        {256, 144, {73.0f, 28.0f}}, {256, 256, {73.0f, 28.0f}}, {200, 120, {131.0f, 40.0f}},
        {64, 64, {32.0f, 32.0f}},   {64, 64, {19.0f, 41.0f}},
    };
    auto& position = pipelineParameterManager->flaremap->custom->flaremapPosition;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        setResolution(c.width, c.height);
        // Maps the pixel to [-1, 1] with y pointing up: on 256 x 144, (73, 28) gives 73 / 256 * 2
        // - 1 ≈ -0.430 and 1 - 28 / 144 * 2 ≈ 0.611, and on 64 x 64, (32, 32) gives (0, 0).
        position->value = LinkedPair<float>(c.pixel.x / static_cast<float>(c.width) * 2.0f - 1.0f,
                                            1.0f - c.pixel.y / static_cast<float>(c.height) * 2.0f, false);
        render(OutputComposite);
        const StageOutputTextures& o = getStageOutputTextures();
        const Slot lit[] = {{"flaremap", &StageOutputTextures::flaremap},
                            {"glow", &StageOutputTextures::glow},
                            {"composite", &StageOutputTextures::composite}};
        for (const Slot& slot : lit) {
            SCOPED_TRACE(slot.name);
            const Pixels pixels = readPixels(o.*slot.member);
            EXPECT_TRUE(pixels.allFinite());
            // A positive colour sum means each of the three textures kept some light from the
            // spot, not just finite values.
            EXPECT_GT(pixels.colourSum(), 0.0);
        }
    }
}

TEST_F(StageOutputsTest, ASteadySecondRunCreatesNoTexture)
{
    for (OutputSelection output : {OutputComposite, OutputLensDirtKernel, OutputFlare}) {
        SCOPED_TRACE(static_cast<int>(output));
        render(output);
        // The probe itself takes one id: if it gets 41, before is 42; a second render that makes
        // no texture leaves 42 for the next probe, which returns 43, which is before + 1.
        const int before = nextTextureId();
        render(output);
        EXPECT_EQ(nextTextureId(), before + 1);
    }
}

} // namespace
