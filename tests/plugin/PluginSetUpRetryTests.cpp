// A plug-in whose set-up failed when the host loaded it, and which the user
// mends before clicking "Info": the click sets it up, opens the window and
// asks the host to render again. It runs in a process of its own, since the
// engine is set up once per process.

#include "HostScript.h"
#include "PluginFile.h"
#include "TestHost.h"
#include "TestRoot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testhost::RenderJob;
using testhost::TestHost;

constexpr int InfoLevel = 1, ErrorLevel = 5;
const std::string notSetUp = "Glimmerdrome: Initialization has failed... Please read the log.";
const std::string notCompleted = "Could not complete Glimmerdrome Initialization.";

std::shared_ptr<testhost::HostWorld> greyLayer()
{
    auto world = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144, 8);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 256; ++x)
            testhost::writePixel(*world, x, y, {0.4f + 0.4f * x / 255.0f, 0.3f, 0.2f + 0.5f * y / 143.0f, 1.0f});
    return world;
}

RenderJob outputJob()
{
    RenderJob job;
    job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144, 4);
    return job;
}

// A render that found the engine not set up: its text, nothing checked out
// or written.
void expectTurnedAway(const RenderJob& job, const std::vector<uint8_t>& untouched)
{
    EXPECT_EQ(job.preRender, PF_Err_NONE);
    EXPECT_EQ(job.render, PF_Err_NONE);
    EXPECT_EQ(std::string(job.out.return_msg), notSetUp);
    EXPECT_EQ(job.checkoutPixelsCalls, 0);
    EXPECT_EQ(job.output->storage, untouched) << "the output is not written";
}

std::vector<std::string> withoutTitleBar(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        if (call.find("title bar") == std::string::npos)
            kept.push_back(call.substr(0, call.find(' ')));
    return kept;
}

bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The host's answer to a click on "Info": the event, then, when the plug-in
// marked the control, the changed-parameter command.
PF_Err clickInfo(TestHost& host)
{
    const int info = host.indexOf("Info");
    host.parameters[info].def.uu.change_flags = 0;
    PF_EventExtra click{};
    click.event_type = PF_Event_DO_CLICK;
    click.effect_win.index = info;
    EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &click), PF_Err_NONE);
    EXPECT_EQ(click.evt_out_flags, PF_EO_HANDLED_EVENT);
    EXPECT_EQ(host.parameters[info].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE) << "an enabled effect";
    PF_UserChangedParamExtra changed{info};
    return host.sendCommand(PF_Cmd_USER_CHANGED_PARAM, &changed);
}

// While the window is open (the host's window disabled), a render starts;
// a second later the window is closed. The render's end is compared with the
// host window's re-enabling, which happens before the lock is let go.
struct RenderWhileOpen {
    RenderJob job = outputJob();
    std::atomic<bool> finished{false};
    bool finishedBeforeClose = true;
    bool finishedAfterEnable = false;

    void run(TestHost& host)
    {
        while (!contains(host.windowCallsSoFar(), "disable 4242"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::thread render([&] {
            host.renderDetached(job);
            finishedAfterEnable = contains(host.windowCallsSoFar(), "enable 4242");
            finished = true;
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        finishedBeforeClose = finished;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        render.join();
    }
};

TEST(SetUpRetry, FailedAtLoadingSetUpAtTheClickAndRendersAgain)
{
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
    const fs::path root = testhost::makeTestRoot("set-up at the click", {.missingFolder = "letters"});
    const fs::path file = root / "bin" / testhost::pluginFileName;
    std::string error;
    std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
    ASSERT_TRUE(plugin) << error;
    TestHost host(*plugin, file, std::cout);

    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_TRUE(testhost::setupFailed(host)) << "the letters folder is missing";
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // The engine works at the layer's size.
    host.config.layerWidth = 256;
    host.config.layerHeight = 144;
    host.assignLayer(0, greyLayer());

    RenderJob early = outputJob();
    const std::vector<uint8_t> untouched = early.output->storage;
    host.renderFrame(early);
    expectTurnedAway(early, untouched);

    // A click while the folder is still missing: the retry fails, the window
    // stays shut and nothing asks for a new render.
    size_t before = host.messages.size();
    EXPECT_EQ(clickInfo(host), PF_Err_NONE);
    EXPECT_EQ(host.countMessages(ErrorLevel, "Initialization", notCompleted, before), 1u);
    EXPECT_FALSE(host.outData().out_flags & PF_OutFlag_FORCE_RERENDER);
    EXPECT_EQ(host.windowCalls, std::vector<std::string>{});

    // The user puts the folder back and clicks again. A render arriving while
    // the retry has not yet finished is turned away at once: it would wait
    // for the lock the retry holds and never return.
    fs::create_directories(root / "letters");
    RenderJob duringRetry = outputJob();
    const std::vector<uint8_t> duringUntouched = duringRetry.output->storage;
    bool duringRetryStarted = false;
    bool duringRetryReturned = false;
    host.config.afterPluginPath = [&] {
        if (duringRetryStarted)
            return;
        duringRetryStarted = true;
        auto render = std::async(std::launch::async, [&] { host.renderDetached(duringRetry); });
        duringRetryReturned = render.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        if (!duringRetryReturned) {
            std::cerr << "a render during the set-up's retry waited for the render lock\n";
            std::_Exit(1);
        }
    };
    RenderWhileOpen late;
    std::thread user([&] { late.run(host); });
    before = host.messages.size();
    const PF_Err opened = clickInfo(host);
    user.join();
    host.config.afterPluginPath = nullptr;

    EXPECT_EQ(opened, PF_Err_NONE) << host.returnMessage();
    EXPECT_TRUE(host.outData().out_flags & PF_OutFlag_FORCE_RERENDER);
    EXPECT_EQ(host.countMessages(ErrorLevel, "Initialization", notCompleted, before), 0u);
    ASSERT_TRUE(duringRetryReturned);
    expectTurnedAway(duringRetry, duringUntouched);
    EXPECT_EQ(withoutTitleBar(host.windowCalls), (std::vector<std::string>{"owner", "disable", "raise", "enable"}));

    EXPECT_FALSE(late.finishedBeforeClose) << "a render after the retry waits while the window is open";
    EXPECT_TRUE(late.finishedAfterEnable);
    EXPECT_EQ(late.job.render, PF_Err_NONE) << late.job.out.return_msg;
    EXPECT_EQ(std::string(late.job.out.return_msg), "");
    double sum = 0;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 256; ++x) {
            std::array<float, 4> pixel = testhost::readPixel(*late.job.output, x, y);
            sum += pixel[0] + pixel[1] + pixel[2];
        }
    EXPECT_GT(sum, 0.0) << "the render wrote the picture";
    // Every render before set-up answered with the text; the list heard it
    // once.
    EXPECT_EQ(host.countMessages(InfoLevel, "", notSetUp), 1u);

    // Set up now: the next opening asks for no new render.
    host.windowCalls.clear();
    RenderWhileOpen again;
    std::thread closer([&] { again.run(host); });
    EXPECT_EQ(clickInfo(host), PF_Err_NONE);
    closer.join();
    EXPECT_FALSE(host.outData().out_flags & PF_OutFlag_FORCE_RERENDER);
    EXPECT_EQ(again.job.render, PF_Err_NONE);

    EXPECT_EQ(host.validationMessages(), std::vector<std::string>{});
    EXPECT_EQ(host.problems(), std::vector<std::string>{});
    EXPECT_EQ(host.leakReport(), std::vector<std::string>{});
}

} // namespace
