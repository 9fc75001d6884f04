/*
 * Tests the AppState record: the defaults a new record starts with, that getAppState hands every
 * thread the same record, and that feedbackResult can be read while another thread writes it. The
 * first and last tests build records of their own, so the shared record is only read here.
 */
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <thread>

TEST(AppStateRecord, InitialValues)
{
    // The two clock readings bracket construction, so lastUndoRedoTime must have been stamped
    // while the record was being built.
    int64_t before = currentTimeTicks();
    auto state = std::make_unique<AppState>();
    int64_t after = currentTimeTicks();

    EXPECT_EQ(state->edition, "Standalone");
    EXPECT_EQ(state->eulaText, "");
    EXPECT_FALSE(state->eulaAccepted);
    EXPECT_EQ(state->logFilePrefix, "Glimmerdrome_log_");
    EXPECT_EQ(state->logFileName, "Untitled_Glimmerdrome_log.txt");
    EXPECT_EQ(state->letterText, "");
    EXPECT_FALSE(state->letterDone);
    EXPECT_FALSE(state->setupDone);
    EXPECT_EQ(state->window, nullptr);
    EXPECT_EQ(state->hideDelayMs, 0u);
    EXPECT_EQ(state->frameCallback, nullptr);
    EXPECT_EQ(state->fileDragEnterTime, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(state->fileDragEndTime, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(state->fileDropAppliedTime, std::numeric_limits<int64_t>::min() + 10'000'000);
    // Before any drag, the last drop counts as applied after the last drag.
    EXPECT_GT(state->fileDropAppliedTime, state->fileDragEnterTime);
    EXPECT_GT(state->fileDropAppliedTime, state->fileDragEndTime);
    EXPECT_TRUE(state->droppedFiles.empty());
    EXPECT_TRUE(state->renderRequested);
    EXPECT_EQ(state->nextObjectId.load(), 0);
    EXPECT_FALSE(state->renderContinuously);
    EXPECT_FALSE(state->renderGhostPresetsOnce);
    EXPECT_FALSE(state->observerMode);
    EXPECT_FALSE(state->separateComputeQueue);
    EXPECT_TRUE(state->openPanels.empty());
    EXPECT_TRUE(state->frameDurations.empty());
    EXPECT_TRUE(state->averageFrameDurations.empty());
    EXPECT_FALSE(state->isPluginEdition);
    EXPECT_FALSE(state->showFeedbackResult);
    EXPECT_EQ(state->feedbackResult.get(), "Nothing sent yet. Please check back later.");
    EXPECT_FALSE(state->feedbackSent);
    EXPECT_EQ(state->projectName, "Untitled.json");
    EXPECT_TRUE(state->projectDirectory.empty());
    EXPECT_GE(state->lastUndoRedoTime, before);
    EXPECT_LE(state->lastUndoRedoTime, after);
    EXPECT_EQ(state->lastFileOperationTime, state->lastUndoRedoTime);
    EXPECT_EQ(state->lastFileOperation, FileSaved);
    EXPECT_EQ(state->ghostToSave, nullptr);
    EXPECT_EQ(state->ghostToDelete, nullptr);
    EXPECT_FALSE(state->developerOptions);
    EXPECT_FALSE(state->debugConsole);
    EXPECT_FALSE(state->darkenMainWindow);
    EXPECT_TRUE(state->executedStages.empty());
}

TEST(AppStateRecord, OneRecordForEveryThread)
{
    // Each of four threads stores the address getAppState gives it. All must equal the main
    // thread's address, so one record is shared by the whole process rather than one per thread.
    AppState* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &getAppState(); });
    // Joining before the comparisons makes each thread's write visible here.
    for (auto& thread : threads)
        thread.join();
    for (AppState* state : seen)
        EXPECT_EQ(state, &getAppState());
    // Tests restore what they change, so the shared record still reads as new.
    EXPECT_TRUE(getAppState().renderRequested);
    EXPECT_FALSE(getAppState().debugConsole);
    EXPECT_EQ(getAppState().logFileName, "Untitled_Glimmerdrome_log.txt");
}

TEST(AppStateRecord, FeedbackOutcomeCrossesThreads)
{
    AppState state;
    // The writer sets a new reply 1000 times while this thread reads. Each read must be a whole
    // "reply N" or the initial text, never a mix of the two.
    std::thread writer([&state] {
        for (int i = 0; i < 1000; ++i) {
            state.feedbackSent = true;
            state.feedbackResult.set("reply " + std::to_string(i));
            state.showFeedbackResult = true;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        std::string text = state.feedbackResult.get();
        // rfind from position 0 can only match at the start, so it tests for a prefix.
        EXPECT_TRUE(text.rfind("reply ", 0) == 0 || text == "Nothing sent yet. Please check back later.") << text;
    }
    writer.join();
    // Once the writer is joined, its last write, reply 999, is what must be read.
    EXPECT_EQ(state.feedbackResult.get(), "reply 999");
    EXPECT_TRUE(state.showFeedbackResult);
}
