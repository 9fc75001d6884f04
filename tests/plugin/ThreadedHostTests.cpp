// The plug-in file under a host that uses several threads at once: renders
// on worker threads, the interface opened and closed while renders wait, the
// parameter set-up sent again while renders run, observer mode switched on
// while renders wait. Each scenario must finish (a watchdog ends the process
// otherwise) and leave the engine as it found it: as many live textures,
// no host handle, no pre-render data, nothing checked out. Run under
// scripts/tsan.sh as well, where any race or lock-order inversion fails.

#include "EngineProbe.h"
#include "HostThreads.h"
#include "PluginFile.h"
#include "TestHost.h"
#include "TestRoot.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testhost::RenderJob;
using testhost::TestHost;
using testhost::Watchdog;
using testhost::WindowUser;
using testhost::pressKey;
using namespace std::chrono_literals;

struct Engine {
    fs::path root;
    std::unique_ptr<TestHost> host;
    std::optional<testhost::EngineProbe> probe;
};

Engine& engine()
{
    static Engine* made = [] {
        auto* e = new Engine;
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
        e->root = testhost::makeTestRoot("threads");
        fs::path file = e->root / "bin" / testhost::pluginFileName;
        std::string error;
        std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
        if (!plugin) {
            ADD_FAILURE() << error;
            return e;
        }
        e->probe = testhost::EngineProbe::open(file, reinterpret_cast<const void*>(plugin->effectMain), error);
        if (!e->probe)
            ADD_FAILURE() << error;
        auto host = std::make_unique<TestHost>(*plugin, file, std::cout);
        if (host->globalSetup() != PF_Err_NONE || host->paramsSetup() != PF_Err_NONE) {
            ADD_FAILURE() << "the plug-in could not be set up";
            return e;
        }
        e->host = std::move(host);
        return e;
    }();
    return *made;
}

// A warm picture with a bright corner over the effect's layer.
std::shared_ptr<testhost::HostWorld> pictureLayer(int width, int height)
{
    auto world = testhost::makeWorld(PF_PixelFormat_ARGB32, width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float glow = (x < width / 4 && y < height / 4) ? 1.0f : 0.0f;
            testhost::writePixel(*world, x, y,
                                 {0.2f + 0.6f * x / (width - 1.0f), 0.15f + glow * 0.8f, 0.3f * y / (height - 1.0f), 1.0f});
        }
    return world;
}

class ThreadedHost : public ::testing::Test {
protected:
    static constexpr int layerWidth = 256;
    static constexpr int layerHeight = 144;

    void SetUp() override
    {
        ASSERT_TRUE(engine().host && engine().probe);
        host().config = {};
        host().config.layerWidth = layerWidth;
        host().config.layerHeight = layerHeight;
        host().assignLayer(0, pictureLayer(layerWidth, layerHeight));
        // Warm: every texture a render at this size keeps exists now, the
        // read-back texture of each depth among them.
        for (PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
            RenderJob warm = job(format);
            host().renderFrame(warm);
            ASSERT_EQ(warm.render, PF_Err_NONE) << warm.out.return_msg;
        }
        baseline = counters();
        handles = host().liveHandles();
    }

    void TearDown() override
    {
        EXPECT_EQ(host().validationMessages(), std::vector<std::string>{});
        EXPECT_EQ(host().problems(), std::vector<std::string>{});
        EXPECT_EQ(host().leakReport(), std::vector<std::string>{});
        EXPECT_EQ(host().liveHandles(), handles) << "host handles left behind";
    }

    static TestHost& host() { return *engine().host; }
    static testhost::EngineCounters counters() { return engine().probe->read(); }

    // A frame of the layer's size; any other size recreates the output
    // texture, which a later render of this size puts back.
    static RenderJob job(PF_PixelFormat format, int width = layerWidth / 2, int height = layerHeight / 2)
    {
        RenderJob made;
        made.request = {0, 0, width, height};
        made.output = testhost::makeWorld(format, width, height, 4);
        return made;
    }

    // What every finished render must show: its commands answered, its
    // pre-render data handed back, every pixel written and finite, a flare.
    static void expectRendered(const RenderJob& done, const std::string& what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(done.preRender, PF_Err_NONE);
        EXPECT_EQ(done.render, PF_Err_NONE) << done.out.return_msg;
        EXPECT_TRUE(done.preRenderDataDeleted);
        EXPECT_EQ(done.checkinPixelsCalls, done.checkoutPixelsCalls);
        double sum = 0;
        bool finite = true;
        for (int y = 0; y < done.output->world.height; ++y)
            for (int x = 0; x < done.output->world.width; ++x) {
                std::array<float, 4> p = testhost::readPixel(*done.output, x, y);
                for (float v : p)
                    finite = finite && std::isfinite(v);
                sum += p[0] + p[1] + p[2];
            }
        EXPECT_TRUE(finite);
        EXPECT_GT(sum, 0.0) << "a flare, not black";
    }

    void expectTexturesAtBaseline(const std::string& when)
    {
        EXPECT_EQ(counters().liveTextures, baseline.liveTextures) << "live textures " << when;
    }

    testhost::EngineCounters baseline;
    size_t handles = 0;
};

const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};

TEST_F(ThreadedHost, ManyRendersFromSeveralThreadsAtOnce)
{
    Watchdog watchdog("renders on four threads");
    // Sizes change from job to job, so that the output texture is remade
    // while other renders wait for it.
    const std::pair<int, int> sizes[] = {{128, 72}, {256, 144}, {96, 54}, {200, 100}};
    for (int round = 0; round < 3; ++round) {
        std::vector<RenderJob> jobs;
        for (int i = 0; i < 4; ++i)
            jobs.push_back(job(formats[(round + i) % 3], sizes[(round + i) % 4].first, sizes[(round + i) % 4].second));
        host().renderConcurrently(jobs);
        for (size_t i = 0; i < jobs.size(); ++i)
            expectRendered(jobs[i], "round " + std::to_string(round) + " job " + std::to_string(i));
    }
    RenderJob last = job(PF_PixelFormat_ARGB32);
    host().renderFrame(last);
    expectRendered(last, "the last render");
    expectTexturesAtBaseline("after the renders");
}

class InterfaceWithRenders : public ThreadedHost {
protected:
    // Opens the interface as a click on "Info" does, with the user alongside.
    static PF_Err openWith(WindowUser& user)
    {
        for (testhost::HostParameter& parameter : host().parameters)
            parameter.def.uu.change_flags = 0;
        host().windowCalls.clear();
        user.start();
        PF_UserChangedParamExtra extra{host().indexOf("Info")};
        PF_Err result = host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra);
        user.finish();
        return result;
    }
    static void expectHostWindowGivenBack()
    {
        ASSERT_GE(host().windowCalls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(host().windowCalls.end() - 2, host().windowCalls.end()),
                  (std::vector<std::string>{"raise 4242", "enable 4242"}));
    }
    static void setOutputSelection(int choice)
    {
        host().parameters.at(host().indexOf("Output Selection")).def.u.pd.value = choice;
    }
};

TEST_F(InterfaceWithRenders, OpeningsAndClosingsWhileRendersWait)
{
    Watchdog watchdog("interface openings with renders waiting");
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        std::vector<RenderJob> jobs{job(PF_PixelFormat_ARGB32), job(PF_PixelFormat_ARGB128)};
        std::atomic<int> finished{0};
        int finishedWhileOpen = -1;
        std::vector<std::thread> renders;
        WindowUser user;
        user.whileOpen = [&] {
            for (RenderJob& waiting : jobs)
                renders.emplace_back([&] {
                    host().renderDetached(waiting);
                    ++finished;
                });
            std::this_thread::sleep_for(1s);
            finishedWhileOpen = finished;
        };
        PF_Err result = PF_Err_NONE;
        host().captured("an opening with renders waiting", [&] {
            result = openWith(user);
            for (std::thread& render : renders)
                render.join();
        });
        EXPECT_EQ(result, PF_Err_NONE) << host().returnMessage();
        EXPECT_EQ(finishedWhileOpen, 0) << "renders wait while the window is open";
        for (const RenderJob& done : jobs)
            expectRendered(done, "a render that waited");
        expectHostWindowGivenBack();
        // The first opening makes what the interface keeps; later ones add
        // nothing.
        if (opening == 0)
            baseline = counters();
        else
            expectTexturesAtBaseline("after an opening");
    }
}

TEST_F(InterfaceWithRenders, ObserverModeSwitchedOnWhileRendersWait)
{
    Watchdog watchdog("renders with observer mode on");
    ASSERT_FALSE(engine().probe->observerMode());
    std::vector<RenderJob> jobs{job(PF_PixelFormat_ARGB32), job(PF_PixelFormat_ARGB64)};
    std::vector<RenderJob> later{job(PF_PixelFormat_ARGB128), job(PF_PixelFormat_ARGB32)};
    std::vector<std::thread> renders;
    WindowUser user;
    user.whileOpen = [&] {
        std::this_thread::sleep_for(1s);
        pressKey(SDL_SCANCODE_U, KMOD_LCTRL | KMOD_LSHIFT);
        std::this_thread::sleep_for(1s);
        for (RenderJob& waiting : jobs)
            renders.emplace_back([&] { host().renderDetached(waiting); });
    };
    PF_Err result = PF_Err_NONE;
    bool observing = false;
    host().captured("observer mode switched on while renders wait", [&] {
        result = openWith(user);
        for (std::thread& render : renders)
            render.join();
        observing = engine().probe->observerMode();
        // With the window closed no thread owns it: renders on any thread run
        // through without a result window.
        host().renderConcurrently(later);
    });
    EXPECT_EQ(result, PF_Err_NONE) << host().returnMessage();
    EXPECT_TRUE(observing) << "the shortcut turned observer mode on";
    for (const RenderJob& done : jobs)
        expectRendered(done, "a render that waited");
    for (const RenderJob& done : later)
        expectRendered(done, "a render after the window closed");

    // The next opening runs the pipeline on the window's thread, where each
    // operation shows its result window until a quit turns observer mode off.
    setOutputSelection(9);
    WindowUser closer;
    EXPECT_EQ(openWith(closer), PF_Err_NONE) << host().returnMessage();
    expectHostWindowGivenBack();
    EXPECT_FALSE(engine().probe->observerMode());
    setOutputSelection(11);
}

TEST_F(ThreadedHost, ParameterSetUpAgainWhileRendersRun)
{
    Watchdog watchdog("parameter set-ups while renders run");
    auto layoutOf = [] {
        std::vector<std::pair<int32_t, std::string>> layout;
        for (const testhost::HostParameter& control : host().parameters)
            layout.emplace_back(control.def.uu.id, control.def.name);
        return layout;
    };
    const auto layout = layoutOf();
    const int output = host().indexOf("Output Selection");
    ASSERT_GT(output, 0);
    // Renders choose other outputs, so that they write values the set-up
    // reads.
    std::vector<RenderJob> jobs;
    for (int i = 0; i < 6; ++i) {
        jobs.push_back(job(formats[i % 3]));
        const int choice = i % 2 ? 11 : 9;
        jobs.back().adjustParameters = [output, choice](std::vector<testhost::HostParameter>& table) {
            table.at(output).def.u.pd.value = choice;
        };
    }
    std::vector<PF_Err> setups;
    host().captured("parameter set-ups while renders run", [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                for (int k = t; k < 6; k += 3)
                    host().renderDetached(jobs[k]);
            });
        for (int k = 0; k < 4; ++k) {
            setups.push_back(host().paramsSetup());
            std::this_thread::sleep_for(100ms);
        }
        for (std::thread& thread : threads)
            thread.join();
    });
    EXPECT_EQ(setups, std::vector<PF_Err>(4, PF_Err_NONE));
    EXPECT_EQ(layoutOf(), layout) << "every set-up gives the same layout";
    for (size_t i = 0; i < jobs.size(); ++i)
        expectRendered(jobs[i], "render " + std::to_string(i));

    // No render runs now: the values of the earlier tables go.
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    host().parameters.at(output).def.u.pd.value = 11;
    RenderJob last = job(PF_PixelFormat_ARGB32);
    host().renderFrame(last);
    expectRendered(last, "the last render");
    expectTexturesAtBaseline("after the set-ups");
}

} // namespace

namespace {

// A parameter set-up for a second instance of the effect, delivered while
// something else holds the engine; what it registered for "Output
// Selection", or 0 when it did not run.
struct SecondInstanceSetUp {
    PF_Err result = -1;
    int outputSelection = 0;

    void run()
    {
        host().selectInstance(1);
        result = host().paramsSetup();
        const int output = host().indexOf("Output Selection");
        outputSelection = output > 0 ? host().parameters.at(output).def.u.pd.value : 0;
        host().selectInstance(0);
    }
    static TestHost& host() { return *engine().host; }
};

} // namespace

TEST_F(ThreadedHost, AParameterSetUpDoesNotWaitForARunningRender)
{
    Watchdog watchdog("a parameter set-up while a render runs");
    const int output = host().indexOf("Output Selection");
    ASSERT_GT(output, 0);
    const int chosen = host().parameters.at(output).def.u.pd.value == 9 ? 10 : 9;
    RenderJob rendering = job(PF_PixelFormat_ARGB32);
    rendering.adjustParameters = [output, chosen](std::vector<testhost::HostParameter>& table) {
        table.at(output).def.u.pd.value = chosen;
    };
    // The render waits at its output, the engine held, until the set-up has
    // finished or long enough to tell that it waits for the render.
    std::mutex mutex;
    std::condition_variable changed;
    bool atOutput = false;
    bool setUpDone = false;
    bool finishedWhileRendering = false;
    rendering.atOutputCheckout = [&] {
        std::unique_lock lock(mutex);
        atOutput = true;
        changed.notify_all();
        finishedWhileRendering = changed.wait_for(lock, 20s, [&] { return setUpDone; });
    };
    SecondInstanceSetUp setUp;
    host().captured("a parameter set-up while a render runs", [&] {
        std::thread render([&] { host().renderDetached(rendering); });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return atOutput; });
        }
        setUp.run();
        {
            std::lock_guard lock(mutex);
            setUpDone = true;
        }
        changed.notify_all();
        render.join();
    });
    EXPECT_TRUE(finishedWhileRendering) << "the set-up waited for the render";
    EXPECT_EQ(setUp.result, PF_Err_NONE);
    EXPECT_EQ(setUp.outputSelection, chosen) << "the new instance starts from the values the render read";
    expectRendered(rendering, "the render the set-up came during");
    host().closeInstance(1);
}

// A parameter set-up copies the ghost group, taking object ids, while
// renders parse groups the engine has not seen, whose ghosts take ids too:
// under ThreadSanitizer the two must not race, and every render still draws.
TEST_F(ThreadedHost, AParameterSetUpWhileRendersParseNewGroups)
{
    Watchdog watchdog("parameter set-ups while renders parse new groups");
    const int ghosts = host().indexOf("Ghosts List");
    ASSERT_GT(ghosts, 0);
    nlohmann::json group = nlohmann::json::parse(host().handleBytes(host().parameters.at(ghosts).def.u.arb_d.value).c_str());
    std::vector<PF_Handle> values;
    std::vector<RenderJob> jobs;
    for (int i = 0; i < 8; ++i) {
        group["Group Name"] = "Parsed during set-ups " + std::to_string(i);
        PF_Handle value = host().newHandle(group.dump() + '\0');
        values.push_back(value);
        jobs.push_back(job(formats[i % 3]));
        // Instance 0's table, whichever instance the set-ups have selected.
        jobs.back().instance = 0;
        jobs.back().adjustParameters = [ghosts, value](std::vector<testhost::HostParameter>& table) {
            table.at(ghosts).def.u.arb_d.value = value;
        };
    }
    std::vector<PF_Err> setups;
    host().captured("parameter set-ups while renders parse new groups", [&] {
        std::atomic<bool> rendering = true;
        std::thread renders([&] {
            for (RenderJob& parsing : jobs)
                host().renderDetached(parsing);
            rendering = false;
        });
        while (rendering) {
            SecondInstanceSetUp setUp;
            setUp.run();
            setups.push_back(setUp.result);
        }
        renders.join();
    });
    EXPECT_EQ(setups, std::vector<PF_Err>(setups.size(), PF_Err_NONE));
    for (size_t i = 0; i < jobs.size(); ++i)
        expectRendered(jobs[i], "render " + std::to_string(i));
    for (PF_Handle value : values)
        EXPECT_EQ(host().disposeHandle(ghosts, value), PF_Err_NONE);
    host().closeInstance(1);
    RenderJob last = job(PF_PixelFormat_ARGB32);
    host().renderFrame(last);
    expectRendered(last, "the render of the instance's own group");
    expectTexturesAtBaseline("after the renders");
}

TEST_F(InterfaceWithRenders, AParameterSetUpFromInsideTheInterfaceLoop)
{
    // Without the mend this is a deadlock on the interface's own thread.
    Watchdog watchdog("a parameter set-up from inside the interface loop", 300s);
    setOutputSelection(10);
    // The window's own events (shown, exposed, focused) reach an event watch
    // on the thread whose frame loop pumps them: the set-up is delivered
    // from inside a frame, once.
    struct InLoop {
        SDL_threadID loopThread = SDL_ThreadID();
        bool delivered = false;
        SecondInstanceSetUp setUp;
        static int watch(void* data, SDL_Event*)
        {
            auto* self = static_cast<InLoop*>(data);
            if (!self->delivered && SDL_ThreadID() == self->loopThread && testhost::interfaceWindowShown()) {
                self->delivered = true;
                self->setUp.run();
            }
            return 1;
        }
    } inLoop;
    SDL_AddEventWatch(InLoop::watch, &inLoop);
    WindowUser user;
    user.whileOpen = [] { std::this_thread::sleep_for(2s); };
    const PF_Err result = openWith(user);
    SDL_DelEventWatch(InLoop::watch, &inLoop);
    EXPECT_EQ(result, PF_Err_NONE) << host().returnMessage();
    expectHostWindowGivenBack();
    EXPECT_TRUE(inLoop.delivered) << "no event reached the loop's thread";
    EXPECT_EQ(inLoop.setUp.result, PF_Err_NONE);
    EXPECT_EQ(inLoop.setUp.outputSelection, 10) << "the new instance starts from the values the interface read";
    host().closeInstance(1);
    setOutputSelection(11);
}

// Two instances of the effect on one layer, each with a ghost group of its
// own, rendered in turn: each render draws its own group, every time the
// same, and the engine keeps no more than one render's worth of objects.
TEST_F(ThreadedHost, TwoInstancesRenderingInTurnEachDrawTheirOwnGroup)
{
    Watchdog watchdog("two instances rendering in turn");
    constexpr int ghostsChoice = 9;
    const int output = host().indexOf("Output Selection");
    const int ghosts = host().indexOf("Ghosts List");
    ASSERT_GT(output, 0);
    ASSERT_GT(ghosts, 0);
    host().parameters.at(output).def.u.pd.value = ghostsChoice;
    host().selectInstance(1);
    ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
    host().parameters.at(output).def.u.pd.value = ghostsChoice;
    // The second group: the first half of the ghosts of the first, moved.
    std::string text = host().handleBytes(host().parameters.at(ghosts).def.u.arb_d.value);
    nlohmann::json group = nlohmann::json::parse(text.c_str());
    ASSERT_TRUE(group.contains("ghosts") && group["ghosts"].is_array() && !group["ghosts"].empty()) << text;
    nlohmann::json& list = group["ghosts"];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>((list.size() + 1) / 2), list.end());
    group["Group Name"] = "Second Instance";
    host().setArbitraryValue(ghosts, host().newHandle(group.dump() + '\0'));
    host().selectInstance(0);

    auto renderOf = [&](int instance) {
        RenderJob frame = job(PF_PixelFormat_ARGB128);
        frame.instance = instance;
        host().renderFrame(frame);
        EXPECT_EQ(frame.render, PF_Err_NONE) << frame.out.return_msg;
        return frame;
    };
    // A round first: what a group keeps on the device exists from then on.
    const RenderJob first = renderOf(0);
    const RenderJob second = renderOf(1);
    EXPECT_NE(first.output->storage, second.output->storage) << "the two groups draw alike";
    const fs::path folder = fs::path(GLIMMERDROME_TEST_OUTPUT) / "plugin-renders";
    fs::create_directories(folder);
    EXPECT_TRUE(testhost::writeWorldPng(*first.output, folder / "instance-first-group.png"));
    EXPECT_TRUE(testhost::writeWorldPng(*second.output, folder / "instance-second-group.png"));
    const testhost::EngineCounters before = counters();
    int differing = 0;
    for (int round = 0; round < 150; ++round) {
        const RenderJob a = renderOf(0);
        const RenderJob b = renderOf(1);
        differing += (a.output->storage != first.output->storage) + (b.output->storage != second.output->storage);
    }
    const testhost::EngineCounters after = counters();
    EXPECT_EQ(differing, 0) << "renders that drew another picture of their own group";
    EXPECT_EQ(after.liveTextures, before.liveTextures);
    EXPECT_EQ(after.deviceBytes, before.deviceBytes);

    host().closeInstance(1);
    host().parameters.at(output).def.u.pd.value = 11;
}
