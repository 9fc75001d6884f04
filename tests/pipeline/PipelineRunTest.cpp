/*
 * Tests runPipeline through render and direct calls. They check which stages each output selection
 * runs and which stage output slots it fills. They also check how it refuses an unknown selection
 * or a run before setup, when it runs without a request, and how it records frame durations.
 * publishedSlots turns the global stage output registry into bit flags, so a run is judged by the
 * slots that moved off the missing-icon placeholder. The tests share the global app state and
 * parameter managers, so several of them set flags back once they are done.
 */
#include "StagesTestSupport.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/Pipeline.h"
#include "pipeline/PlaceholderTextures.h"
#include "pipeline/TextureRegistries.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using gputest::hasMessage;

// Counts only messages that match level, title and text together, so a warning raised on each call
// counts once per call.
size_t countMessages(int level, const std::string& title, const std::string& text)
{
    const auto messages = getMessages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const auto& message) {
        return message->getLevel() == level && message->getTitle() == title && message->getText() == text;
    }));
}

// The slots each stage publishes: a run shows which stage functions it
// called by the slots that left the placeholder.
enum Published : unsigned {
    CameraSlots = 1u << 0,
    FlareSlots = 1u << 1,
    FlaremapSlots = 1u << 2,
    GlowSlot = 1u << 3,
    LensDirtSlots = 1u << 4,
    GhostSlots = 1u << 5,
    CompositeSlot = 1u << 6,
};

// A group's bit is set only when all of its slots left the placeholder, except ghosts, where any
// one of the three slots is enough.
unsigned publishedSlots()
{
    const StageOutputTextures& o = getStageOutputTextures();
    const std::shared_ptr<TextureVK>& placeholder = getPlaceholderTextures().missingIcon;
    auto set = [&](const std::shared_ptr<TextureVK>& slot) { return slot != placeholder; };
    unsigned result = 0;
    if (set(o.lensMask) && set(o.camera))
        result |= CameraSlots;
    if (set(o.colorPalette) && set(o.flare))
        result |= FlareSlots;
    if (set(o.flaremapSource) && set(o.flaremap))
        result |= FlaremapSlots;
    if (set(o.glow))
        result |= GlowSlot;
    if (set(o.lensDirt) && set(o.lensDirtKernel) && set(o.lensDirtDefocus))
        result |= LensDirtSlots;
    if (set(o.ghostKernel) || set(o.ghostFlaremap) || set(o.ghosts))
        result |= GhostSlots;
    if (set(o.composite))
        result |= CompositeSlot;
    return result;
}

class PipelineRunTest : public StagesTest {};

TEST_F(PipelineRunTest, EachOutputRunsItsStagesInOrderAndPublishesTheirSlots)
{
    struct Case {
        OutputSelection output;
        std::vector<int> stages;
        unsigned published;
    };
    // The stage numbers are the values runPipeline records in executedStages; Flare, for example,
    // runs stages 1 and 2 without 0 and publishes the camera and flare slots.
    const std::vector<Case> cases = {
        {OutputBackground, {0}, 0},
        {OutputCamera, {1}, CameraSlots},
        {OutputFlare, {1, 2}, CameraSlots | FlareSlots},
        {OutputFlaremap, {0, 3}, FlaremapSlots},
        {OutputGlow, {0, 1, 2, 3, 4}, CameraSlots | FlareSlots | FlaremapSlots | GlowSlot},
        {OutputLensDirtGenerator, {0, 1, 2, 3, 4, 5}, CameraSlots | FlareSlots | FlaremapSlots | GlowSlot | LensDirtSlots},
        {OutputLensDirtKernel, {0, 1, 2, 3, 4, 5}, CameraSlots | FlareSlots | FlaremapSlots | GlowSlot | LensDirtSlots},
        {OutputLensDirtDefocus, {0, 1, 2, 3, 4, 5}, CameraSlots | FlareSlots | FlaremapSlots | GlowSlot | LensDirtSlots},
        {OutputGhosts, {0, 1, 3, 6}, CameraSlots | FlaremapSlots | GhostSlots},
        {OutputSelectedGhost, {0, 1, 3, 6}, CameraSlots | FlaremapSlots | GhostSlots},
        {OutputComposite, {0, 1, 2, 3, 4, 5, 6, 7},
         CameraSlots | FlareSlots | FlaremapSlots | GlowSlot | LensDirtSlots | GhostSlots | CompositeSlot},
    };
    AppState& state = getAppState();
    // The registry is global, so it is saved here and restored after the loop, and it is reset
    // before each case so that slots an earlier output filled are not credited to this one.
    const StageOutputTextures saved = getStageOutputTextures();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.output));
        getStageOutputTextures() = StageOutputTextures();
        // Each completed render appends exactly one frame duration and one mean, which the last
        // two checks count against this size.
        const size_t runs = state.frameDurations.size();
        render(c.output);
        EXPECT_EQ(state.executedStages, c.stages);
        EXPECT_EQ(stagesOfOutputSelection(c.output), c.stages);
        EXPECT_EQ(publishedSlots(), c.published);
        EXPECT_FALSE(state.renderRequested);
        EXPECT_EQ(state.frameDurations.size(), runs + 1);
        EXPECT_EQ(state.averageFrameDurations.size(), runs + 1);
    }
    getStageOutputTextures() = saved;
}

TEST_F(PipelineRunTest, UnknownOutputIsRefusedOnEveryCallAndKeepsTheRequest)
{
    AppState& state = getAppState();
    // A camera render first leaves executedStages non-empty, so finding it empty below shows that
    // the refused call cleared it.
    render(OutputCamera);
    // Both values are treated as unknown selections, and each is tried twice to show that every
    // call is refused and warns, not only the first.
    for (int value : {11, -1}) {
        SCOPED_TRACE(value);
        clearMessages();
        const size_t runs = state.frameDurations.size();
        for (int call = 0; call < 2; ++call) {
            pipelineParameterManager->outputSelection->value = static_cast<OutputSelection>(value);
            state.renderRequested = true;
            runPipeline();
            EXPECT_TRUE(state.executedStages.empty());
            EXPECT_TRUE(state.renderRequested);
        }
        EXPECT_EQ(countMessages(WarningPopup, "Output selection",
                                "Unknown Output selection, no stages will be executed!"),
                  2u);
        EXPECT_EQ(state.frameDurations.size(), runs);
        EXPECT_EQ(state.averageFrameDurations.size(), runs);
    }
    // The refused runs left the request set; clearing it keeps later tests from rendering on a
    // stale request.
    state.renderRequested = false;
}

TEST_F(PipelineRunTest, NothingHappensBeforeSetUpOrWithoutARequest)
{
    AppState& state = getAppState();
    render(OutputCamera);
    const std::vector<int> stages = state.executedStages;
    const size_t runs = state.frameDurations.size();

    // With setup marked as not done, the call only warns: the request stays set and no duration is
    // added, and setupDone is restored at once so later calls can run.
    state.setupDone = false;
    state.renderRequested = true;
    state.renderContinuously = true;
    runPipeline();
    state.setupDone = true;
    EXPECT_TRUE(hasMessage(WarningPopup, "Glimmerdrome", "Initialization was not successful, exiting."));
    EXPECT_TRUE(state.renderRequested);
    EXPECT_EQ(state.frameDurations.size(), runs);

    // With no request and no continuous rendering the call does nothing, so executedStages still
    // holds the camera stages although the selection is now Flare.
    state.renderRequested = false;
    state.renderContinuously = false;
    pipelineParameterManager->outputSelection->value = OutputFlare;
    runPipeline();
    EXPECT_EQ(state.executedStages, stages);
    EXPECT_EQ(state.frameDurations.size(), runs);

    // Continuous frames render without a request, one duration per call.
    state.renderContinuously = true;
    runPipeline();
    runPipeline();
    state.renderContinuously = false;
    // The Flare selection set before the idle call takes effect on the first continuous run.
    EXPECT_EQ(state.executedStages, (std::vector<int>{1, 2}));
    EXPECT_EQ(state.frameDurations.size(), runs + 2);
}

TEST_F(PipelineRunTest, DurationsAreWholeMillisecondsWithAMeanThatSkipsTheFirst)
{
    for (int i = 0; i < 3; ++i)
        render(OutputFlaremap);
    const AppState& state = getAppState();
    ASSERT_EQ(state.frameDurations.size(), state.averageFrameDurations.size());
    ASSERT_GE(state.frameDurations.size(), 3u);
    double sum = 0.0;
    for (size_t i = 0; i < state.frameDurations.size(); ++i) {
        const float duration = state.frameDurations[i];
        EXPECT_GE(duration, 0.0f);
        EXPECT_EQ(duration, std::floor(duration)) << "run " << i;
        if (i > 0)
            sum += duration;
        // The mean at run i averages runs 1 to i and leaves out run 0, whose mean is 0: durations
        // 5, 3 and 7 give means 0, 3 and 5.
        const double expected = i == 0 ? 0.0 : sum / static_cast<double>(i);
        // The tolerance is 1e-3 relative to the expected mean, with a floor of 1e-3 near zero.
        EXPECT_NEAR(state.averageFrameDurations[i], expected, 1e-3 * (1.0 + expected)) << "run " << i;
    }
}

} // namespace
