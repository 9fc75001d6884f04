// The render path without a device: the pixel value rules, the pre-render's
// rectangles and requests, and renders that arrive before the engine is set
// up. Renders with pixels run in the host tests, through the plug-in file.

#include "TestHost.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "plugin/ConditionReports.h"
#include "plugin/EntryPoints.h"
#include "plugin/LayerConversion.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/RenderPath.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using testhost::TestHost;

// Host values run from 0 to 32768 and texture values from 0 to 65535. White must land on 65535,
// not 65536, and come back as 32768, while black stays 0 both ways.
TEST(PixelValues, SixteenBitWhiteAndBlackSurviveTheRoundTrip)
{
    const std::pair<uint16_t, uint16_t> in[] = {{0, 0}, {1, 2}, {2, 4}, {16384, 32768}, {32767, 65534}, {32768, 65535}};
    for (auto [host, texture] : in)
        EXPECT_EQ(hostToTexture16(host), texture) << host;
    const std::pair<uint16_t, uint16_t> out[] = {{0, 0}, {1, 1}, {2, 1}, {32768, 16384}, {65534, 32767}, {65535, 32768}};
    for (auto [texture, host] : out)
        EXPECT_EQ(textureToHost16(texture), host) << texture;
    // Checks every host value, not just the table's, for an exact round trip.
    for (uint32_t v = 0; v <= 32768; ++v)
        ASSERT_EQ(textureToHost16(hostToTexture16(static_cast<uint16_t>(v))), v);
}

// A rectangle is empty when left is not below right or top is not below bottom; such a rectangle
// on either side leaves the other unchanged.
TEST(PreRender, RectanglesUniteAndEmptyOnesTakeNoPart)
{
    struct Case {
        PF_LRect into;
        PF_LRect other;
        PF_LRect united;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 256, 144}, {0, 0, 256, 144}},
        {{10, 10, 5, 20}, {1, 2, 3, 4}, {1, 2, 3, 4}}, // left not below right: empty
        {{0, 0, 256, 144}, {0, 0, 0, 0}, {0, 0, 256, 144}},
        {{0, 0, 256, 144}, {5, 5, 5, 9}, {0, 0, 256, 144}},
        {{10, 20, 30, 40}, {-5, 25, 35, 30}, {-5, 20, 35, 40}},
    };
    for (const Case& c : cases) {
        PF_LRect rect = c.into;
        uniteRectangles(rect, c.other);
        EXPECT_EQ((std::array<int, 4>{rect.left, rect.top, rect.right, rect.bottom}),
                  (std::array<int, 4>{c.united.left, c.united.top, c.united.right, c.united.bottom}));
    }

    PF_RenderRequest output{{3, 4, 50, 60}, PF_Field_UPPER, 7, 0};
    // The override layer request ignores the output's rectangle and field, asking for
    // 0,0,4096,4096 as a whole frame. It keeps the channel mask and sets
    // preserve_rgb_of_zero_alpha.
    PF_RenderRequest layer = overrideLayerRequest(output);
    EXPECT_EQ((std::array<int, 4>{layer.rect.left, layer.rect.top, layer.rect.right, layer.rect.bottom}),
              (std::array<int, 4>{0, 0, 4096, 4096}));
    EXPECT_EQ(layer.field, PF_Field_FRAME);
    EXPECT_EQ(layer.channel_mask, 7);
    EXPECT_EQ(layer.preserve_rgb_of_zero_alpha, 1);
}

class RenderWithoutEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearMessages();
        // A render that reports nothing: what an earlier test's host left
        // listed under the same effect reference is heard again, as after a
        // good render.
        {
            const PF_InData in = host.inData();
            const ReportPass cleanRender(PassKind::Render, &in);
        }
        // Stops the test early if an earlier test in the process has already set up the engine,
        // since every render here relies on it being absent.
        ASSERT_FALSE(getAppState().setupDone) << "these renders run before any set-up";
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    void TearDown() override
    {
        EXPECT_TRUE(host.problems().empty());
        EXPECT_TRUE(host.leakReport().empty());
    }
    // The host runs the plug-in's entry points in-process under the given file path, and its log
    // goes to standard output.
    TestHost host{{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
                  "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
};

TEST_F(RenderWithoutEngine, BeforeSetUpEveryRenderSaysSoAndTheListHearsItOnce)
{
    host.assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144));
    const std::string text = "Glimmerdrome: Initialization has failed... Please read the log.";
    // Counting starts here, so messages from the set-up in SetUp and from earlier tests are not
    // counted.
    size_t before = host.messages.size();
    for (int render = 0; render < 3; ++render) {
        testhost::RenderJob job;
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
        // Kept to show that a render refused before set-up leaves the output bytes as they were.
        std::vector<uint8_t> untouched = job.output->storage;
        host.renderFrame(job);
        EXPECT_EQ(job.render, PF_Err_NONE);
        EXPECT_EQ(std::string(job.out.return_msg), text);
        EXPECT_EQ(job.output->storage, untouched) << "the output is not written";
        EXPECT_EQ(job.checkoutPixelsCalls, 0);
    }
    // The first of these renders: one Info in the list.
    EXPECT_EQ(host.countMessages(1, "", text, before), 1u);
}

TEST_F(RenderWithoutEngine, ThePreRenderAsksForEveryLayerAndKeepsTheResult)
{
    host.assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144));
    testhost::RenderJob job;
    job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144);
    host.renderFrame(job);
    EXPECT_EQ(job.preRender, PF_Err_NONE);
    EXPECT_EQ((std::array<int, 4>{job.resultRect.left, job.resultRect.top, job.resultRect.right,
                                  job.resultRect.bottom}),
              (std::array<int, 4>{0, 0, 256, 144}));
    // Six checkouts are expected: the effect's own layer at index 0, then the five override
    // layers, each looked up by its parameter name.
    ASSERT_EQ(job.checkoutIndices.size(), 6u);
    EXPECT_EQ(job.checkoutIndices[0], 0);
    const char* names[] = {"Lens Texture Override", "Flare Texture Override", "Flaremap Texture Override",
                           "Lens Dirt Generator Override", "Lens Dirt Defocus Override"};
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(job.checkoutIndices[id], parameterIndexMap().indexOf(names[id - 1])) << id;
        // The overrides are asked for at the fixed 4096 size that overrideLayerRequest gives.
        EXPECT_EQ(job.requests[id].rect.right, 4096);
        EXPECT_EQ(job.requests[id].preserve_rgb_of_zero_alpha, 1);
    }
    EXPECT_EQ(job.requests[0].rect.right, 256) << "the effect's own layer at the output request";
    EXPECT_TRUE(job.preRenderDataDeleted);

    // A refused checkout at each position ends the pre-render with its error.
    for (int position = 1; position <= 6; ++position) {
        // Makes the checkout with this call number fail. The pre-render stops at it, so the number
        // of calls made equals the position, and the host's error is returned unchanged.
        host.config.failCheckoutLayerCall = position;
        testhost::RenderJob failing;
        host.renderFrame(failing);
        EXPECT_EQ(failing.preRender, host.config.hostError) << position;
        EXPECT_EQ(failing.checkoutLayerCalls, position);
    }
}

} // namespace
