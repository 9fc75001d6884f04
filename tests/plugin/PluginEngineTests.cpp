// The plug-in's code linked into the test and set up on the window and the
// device by the host's global set-up: what only the engine's own state shows
// after host commands (the output texture, the override switches, observer
// mode in host renders, the lock, the window and its thread after a frame
// that failed).

#include "HostScript.h"
#include "HostThreads.h"
#include "PluginFile.h"
#include "TestHost.h"
#include "TestRoot.h"

#include "app/InterfaceFrame.h"
#include "app/OperationResultWindow.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/NativeWindow.h"
#include "gpu/OperationObserver.h"
#include "gpu/CompiledPipelineVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/DeviceImageLimit.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"
#include "gpu/Window.h"
#include "interface/GhostGroupEdits.h"
#include "parameters/GhostGroup.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/TextureRegistries.h"
#include "plugin/EntryPoints.h"
#include "plugin/InterfaceFromHost.h"
#include "plugin/OverrideLayers.h"
#include "plugin/RenderLock.h"
#include "plugin/RenderPath.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <iostream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using testhost::RenderJob;
using testhost::TestHost;

struct Engine {
    std::unique_ptr<TestHost> host;
    bool ready = false;
};

// Set up once, from a root of its own with the validation layer on.
Engine& engine()
{
    static Engine* made = [] {
        auto* e = new Engine;
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
        const fs::path root = testhost::makeTestRoot("in-process engine");
        e->host = std::make_unique<TestHost>(
            testhost::PluginEntryPoints{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
            root / "bin" / testhost::pluginFileName, std::cout);
        e->ready = e->host->globalSetup() == PF_Err_NONE && !testhost::setupFailed(*e->host) &&
                   e->host->paramsSetup() == PF_Err_NONE;
        return e;
    }();
    return *made;
}

class PluginEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine().ready) << "the plug-in's set-up";
        host().config = {};
        host().config.layerWidth = 256;
        host().config.layerHeight = 144;
        host().layers.clear();
        for (size_t index = 1; index < host().parameters.size(); ++index)
            if (host().parameters[index].def.param_type == PF_Param_LAYER)
                host().parameters[index].def.u.ld.layer_id = 0;
        host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 256, 144, 8));
    }
    void TearDown() override
    {
        EXPECT_EQ(host().validationMessages(), std::vector<std::string>{});
        EXPECT_EQ(host().problems(), std::vector<std::string>{});
        EXPECT_EQ(host().leakReport(), std::vector<std::string>{});
    }
    static TestHost& host() { return *engine().host; }

    static RenderJob render(int width = 256, int height = 144, PF_PixelFormat format = PF_PixelFormat_ARGB32)
    {
        RenderJob job;
        job.request = {0, 0, width, height};
        job.output = testhost::makeWorld(format, width, height);
        host().renderFrame(job);
        EXPECT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
        return job;
    }

    static bool windowHidden() { return SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN; }

    // Another effect instance beside the current one, its controls set up by
    // the host and then changed by arrange; the current one stays current.
    static int addInstance(const std::function<void()>& arrange)
    {
        const int current = host().currentInstance();
        const int added = current + 1;
        host().selectInstance(added);
        EXPECT_EQ(host().paramsSetup(), PF_Err_NONE);
        arrange();
        host().selectInstance(current);
        return added;
    }

    // What the host hears of a 64 x 36 layer on every render that goes on:
    // its height is below the working range.
    static constexpr const char* smallLayerReport = "The layer is 64 x 36 pixels, outside the working range of 64 "
                                                    "to 4096 pixels a side: the resolution is set to 64 x 64.";

    // After conditions repeated on every render, a real error still reaches
    // the message list.
    static void expectARealErrorListed()
    {
        host().config.pixelDataMissing = true;
        host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
        const size_t before = host().messages.size();
        RenderJob job;
        job.request = {0, 0, 64, 36};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
        host().renderFrame(job);
        EXPECT_EQ(job.render, PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(host().countMessages(5, "", "Layer to Texture: Could not get pixel data from layer", before), 1u);
    }
};

bool presence(std::string_view name)
{
    std::optional<ParameterVariant> parameter = pipelineParameterManager->findParameter(std::string(name));
    auto* flag = parameter ? std::get_if<std::shared_ptr<Parameter<bool>>>(&*parameter) : nullptr;
    if (!flag || !*flag) {
        ADD_FAILURE() << "no switch " << name;
        return false;
    }
    return (*flag)->value;
}

TEST_F(PluginEngine, TheOutputTextureIsMadeAgainOnlyForAnotherSize)
{
    render();
    std::shared_ptr<TextureVK> previous = hostOutputTexture();
    struct Case {
        int width;
        int height;
        bool remade;
    };
    const Case cases[] = {{256, 144, false}, {128, 72, true}, {128, 72, false}, {256, 144, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        render(c.width, c.height);
        std::shared_ptr<TextureVK> texture = hostOutputTexture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getWidth(), c.width);
        EXPECT_EQ(texture->getHeight(), c.height);
        // The previous one is still held here, so a new one has a new address.
        EXPECT_EQ(texture != previous, c.remade);
        previous = texture;
    }
}

// Every render uploads the layer and reads the frame back through transfer
// textures, and reads the ghost group from the host; were a transfer texture
// remade, or the ghosts given new ids (and so new ghost textures), every
// framebuffer, descriptor set and pipeline cached over them would be made
// anew, and a long session of renders would fill the caches again and again.
TEST_F(PluginEngine, RendersOfSizesAndDepthsSeenBeforeMakeNoNewCacheEntries)
{
    struct Frame {
        int width;
        int height;
        PF_PixelFormat format;
    };
    // One size: the output texture itself is made again for another one.
    const Frame frames[] = {{128, 72, PF_PixelFormat_ARGB32},
                            {128, 72, PF_PixelFormat_ARGB32},
                            {128, 72, PF_PixelFormat_ARGB64},
                            {128, 72, PF_PixelFormat_ARGB128}};
    auto entries = [] {
        return std::array<int, 3>{pipelineCacheSize(), framebufferCacheSize(), descriptorSetCacheSize()};
    };
    for (const Frame& frame : frames)
        render(frame.width, frame.height, frame.format);
    const std::array<int, 3> seen = entries();
    for (const Frame& frame : frames) {
        SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height) + " format " +
                     std::to_string(frame.format));
        render(frame.width, frame.height, frame.format);
        EXPECT_EQ(entries(), seen) << "pipelines, framebuffers, descriptor sets";
    }
}

// Effects rendering in turn, each with a ghost group of its own: from the
// second round on each finds its ghosts, their textures and the GPU objects
// cached over them as it left them; parsed anew, new ghost ids would make
// all of those again on every render and fill the caches until cleared.
TEST_F(PluginEngine, EffectsRenderingInTurnMakeNothingAfterTheSecondRound)
{
    constexpr int renders = 300;
    const int ghostsControl = host().indexOf("Ghosts List");
    ASSERT_GT(ghostsControl, 0);
    host().config.layerWidth = 64;
    host().config.layerHeight = 36;
    host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
    const std::string firstText = host().handleBytes(host().parameters[ghostsControl].def.u.arb_d.value).c_str();
    GhostGroup first;
    ASSERT_TRUE(ghostGroupFromString(firstText, first));
    ASSERT_GT(first.size(), 0u) << "a group without ghosts shows nothing";

    // Caches that earlier tests filled near their limits would be cleared
    // for what those tests left, not for what this one makes.
    clearAllCaches();
    auto made = [] {
        return std::array<int, 5>{TextureVK::constructedCount(), DescriptorSetVK::createdCount(),
                                  compiledPipelineCompilations(), pipelineCacheSize(), descriptorSetCacheSize()};
    };
    for (int effects : {2, 4}) {
        SCOPED_TRACE(std::to_string(effects) + " effects in turn");
        for (int instance = 1; instance < effects; ++instance) {
            host().selectInstance(instance);
            ASSERT_EQ(host().paramsSetup(), PF_Err_NONE);
            GhostGroup own;
            ASSERT_TRUE(ghostGroupFromString(firstText, own));
            own.setName("Effect " + std::to_string(instance));
            host().setArbitraryValue(ghostsControl, host().newHandle(ghostGroupToString(own) + '\0'));
        }
        host().selectInstance(0);

        clearMessages();
        const size_t messagesBefore = host().messages.size();
        std::array<int, 5> afterSecondRound{};
        for (int frame = 0; frame < renders; ++frame) {
            if (frame == 2 * effects)
                afterSecondRound = made();
            RenderJob job;
            job.request = {0, 0, 64, 36};
            job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
            job.instance = frame % effects;
            host().renderFrame(job);
            ASSERT_EQ(job.render, PF_Err_NONE) << "frame " << frame << ": " << job.out.return_msg;
        }
        EXPECT_EQ(made(), afterSecondRound)
            << "textures, descriptor sets, pipeline compilations, pipeline and descriptor-set entries";
        size_t clears = 0;
        for (size_t i = messagesBefore; i < host().messages.size(); ++i)
            clears += host().messages[i].text.rfind("Cleared ", 0) == 0;
        EXPECT_EQ(clears, 0u) << "caches cleared";

        for (int instance = 1; instance < effects; ++instance)
            host().closeInstance(instance);
    }
}

TEST_F(PluginEngine, OverrideSwitchesFollowTheLayersAndAbsentOnesLeaveTheirTextures)
{
    InputTextures& inputs = getInputTextures();
    for (const OverrideLayer& layer : overrideLayers)
        host().assignLayer(host().indexOf(std::string(layer.hostName)),
                           testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 64));
    render();
    std::vector<std::shared_ptr<TextureVK>> converted;
    for (const OverrideLayer& layer : overrideLayers) {
        SCOPED_TRACE(std::string(layer.hostName));
        EXPECT_TRUE(presence(layer.presenceName));
        std::shared_ptr<TextureVK> texture = inputs.texture(layer.texture);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getWidth(), 64);
        converted.push_back(texture);
    }

    for (const OverrideLayer& layer : overrideLayers)
        host().assignLayer(host().indexOf(std::string(layer.hostName)), nullptr);
    render();
    for (size_t i = 0; i < overrideLayers.size(); ++i) {
        SCOPED_TRACE(std::string(overrideLayers[i].hostName));
        EXPECT_FALSE(presence(overrideLayers[i].presenceName));
        EXPECT_EQ(inputs.texture(overrideLayers[i].texture), converted[i]) << "not touched";
    }
}

// "A world with pixel data" is one test on every path: a world that carries
// a data pointer but no pixels switches no override on, and leaves the
// texture of the last one as it is.
TEST_F(PluginEngine, AnOverrideWorldWithoutPixelsIsNoOverride)
{
    InputTextures& inputs = getInputTextures();
    struct Path {
        const char* what;
        std::function<void()> read;
    };
    const Path paths[] = {
        {"a render", [] { render(); }},
        {"the interface's layer read",
         [] {
             PF_InData in = host().inData();
             PF_OutData out{};
             std::unique_lock<RenderMutex> lock(renderMutex(), std::defer_lock);
             EXPECT_EQ(readOverrideLayersForInterface(&in, &out, lock), PF_Err_NONE) << out.return_msg;
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        for (const OverrideLayer& layer : overrideLayers)
            host().assignLayer(host().indexOf(std::string(layer.hostName)),
                               testhost::makeWorld(PF_PixelFormat_ARGB32, 48, 48));
        path.read();
        std::vector<std::shared_ptr<TextureVK>> converted;
        for (const OverrideLayer& layer : overrideLayers) {
            ASSERT_TRUE(presence(layer.presenceName)) << layer.hostName;
            converted.push_back(inputs.texture(layer.texture));
        }

        for (const OverrideLayer& layer : overrideLayers) {
            auto empty = testhost::makeWorld(PF_PixelFormat_ARGB32, 0, 0);
            ASSERT_NE(empty->world.data, nullptr);
            host().assignLayer(host().indexOf(std::string(layer.hostName)), empty);
        }
        path.read();
        for (size_t i = 0; i < overrideLayers.size(); ++i) {
            SCOPED_TRACE(std::string(overrideLayers[i].hostName));
            EXPECT_FALSE(presence(overrideLayers[i].presenceName));
            EXPECT_EQ(inputs.texture(overrideLayers[i].texture), converted[i]) << "not touched";
        }
    }
}

// A world whose rows hold only its first row: a layer the plug-in refuses
// before it reads a pixel, which is what these sizes test.
std::shared_ptr<testhost::HostWorld> unreadWorld(int width, int height)
{
    auto world = testhost::makeWorld(PF_PixelFormat_ARGB32, width, 1);
    world->world.height = height;
    return world;
}

// Conditions that hold on every frame of a host's render: each reaches the
// host on every render and the message list once, so that after hundreds of
// renders the list still takes a real error.
TEST_F(PluginEngine, AConditionOnEveryRenderIsListedOnce)
{
    const ImageSizeLimit limit = deviceImageLimit(16);
    ASSERT_GT(limit.maxSide, 0u);
    const int side = static_cast<int>(limit.maxSide);
    // Each side within the device, the float textures beyond what it holds.
    const int unallocatedHeight =
        limit.maxBytes ? static_cast<int>(std::min<uint64_t>(limit.maxBytes / (16ull * side) + 1, limit.maxSide)) : side;
    const bool allocationReachable = static_cast<uint64_t>(side) * unallocatedHeight * 16 > limit.maxBytes;
    const std::string bySide = "Glimmerdrome: The layer of " + std::to_string(side + 1) +
                               "x4 pixels is larger than this device can render (" + std::to_string(side) +
                               " pixels a side at most).";
    const std::string unallocated = "Glimmerdrome: The layer of " + std::to_string(side) + "x" +
                                    std::to_string(unallocatedHeight) + " pixels could not be allocated on this device.";
    struct Case {
        const char* what;
        std::function<void(RenderJob&)> prepare;
        int level;
        std::string text;
        PF_Err result;
        std::string returnMessage;
    };
    const std::string notFinite = "Layer to Texture: The layer holds 3 values that are not finite numbers";
    std::vector<Case> cases = {
        {"an output world one pixel narrower",
         [](RenderJob& job) { job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 63, 36); }, 5,
         "Cannot convert Texture to PF_LayerDef, texture and layer dimensions do not match: 64x36 vs 63x36",
         PF_Err_BAD_CALLBACK_PARAM, ""},
        {"an output world of an unknown format",
         [](RenderJob& job) { job.output = testhost::makeWorld(PF_FourCharCode("yuv4"), 64, 36); }, 5,
         "Unsupported pixel format", PF_Err_BAD_PIXEL_FORMAT, ""},
        {"a host without the world suite", [](RenderJob&) { host().config.missingSuites = {"PF World Suite"}; }, 5,
         "World Suite 2 is not available...", PF_Err_MISSING_SUITE, ""},
        {"a float layer with values that are not finite",
         [](RenderJob&) {
             auto layer = testhost::makeWorld(PF_PixelFormat_ARGB128, 64, 36);
             for (int y = 0; y < 36; ++y)
                 for (int x = 0; x < 64; ++x)
                     testhost::writePixel(*layer, x, y, {0.5f, 0.25f, 0.125f, 1.0f});
             testhost::writePixel(*layer, 3, 4, {std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                                 std::numeric_limits<float>::infinity(), 1.0f});
             testhost::writePixel(*layer, 60, 30, {0.0f, -std::numeric_limits<float>::infinity(), 0.0f, 1.0f});
             host().assignLayer(0, layer);
         },
         // The render goes on: the host hears of the layer's size only.
         3, notFinite, PF_Err_NONE, smallLayerReport},
        {"a layer wider than the device's largest side",
         [side](RenderJob& job) {
             host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, side + 1, 4));
             job.request = {0, 0, side + 1, 4};
         },
         5, bySide, PF_Err_BAD_CALLBACK_PARAM, bySide},
    };
    if (allocationReachable)
        cases.push_back({"a layer whose float textures the device cannot allocate",
                         [side, unallocatedHeight](RenderJob& job) {
                             host().assignLayer(0, unreadWorld(side, unallocatedHeight));
                             job.request = {0, 0, side, unallocatedHeight};
                         },
                         5, unallocated, PF_Err_BAD_CALLBACK_PARAM, unallocated});
    else
        std::cout << "This device allocates every texture its sides allow: no size to refuse for memory.\n";
    for (Case& c : cases)
        if (c.returnMessage.empty() && c.result != PF_Err_NONE)
            c.returnMessage = c.text;

    clearMessages();
    const size_t boxes = host().boxes.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host().config = {};
        host().config.layerWidth = 64;
        host().config.layerHeight = 36;
        host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
        const size_t before = host().messages.size();
        for (int frame = 0; frame < 250; ++frame) {
            RenderJob job;
            job.request = {0, 0, 64, 36};
            job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
            c.prepare(job);
            host().renderFrame(job);
            ASSERT_EQ(job.render, c.result) << "frame " << frame;
            ASSERT_EQ(std::string(job.out.return_msg), c.returnMessage) << "frame " << frame;
            ASSERT_EQ(job.pixelsOut, 0);
        }
        EXPECT_EQ(host().countMessages(c.level, "", c.text, before), 1u);
    }

    host().config = {};
    expectARealErrorListed();
    EXPECT_EQ(host().boxes.size(), boxes) << "no box waits for a click in a render";
    host().config = {};
}

// Two effects rendering in turn, one on a float layer holding values that
// are not finite (a count that changes from frame to frame), the other with
// a ghost group text that is not one: each condition is listed once, and a
// real error after them still reaches the list.
TEST_F(PluginEngine, EffectsRenderingInTurnListEachConditionOnce)
{
    const std::string brokenGroup =
        "Glimmerdrome: The currently loaded Ghost Group is broken. Please load a different one.";
    const std::string notFinitePrefix = "Layer to Texture: The layer holds ";
    const int ghosts = host().indexOf("Ghosts List");
    ASSERT_GT(ghosts, 0);
    const int first = host().currentInstance();
    const int second = addInstance(
        [&] { host().setArbitraryValue(ghosts, host().newHandle(std::string("not a ghost group") + '\0')); });

    auto floatLayer = [](int notFinite) {
        auto layer = testhost::makeWorld(PF_PixelFormat_ARGB128, 64, 36);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                testhost::writePixel(*layer, x, y, {0.5f, 0.25f, 0.125f, 1.0f});
        for (int i = 0; i < notFinite; ++i)
            testhost::writePixel(*layer, i, 0, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f});
        return layer;
    };
    host().config.layerWidth = 64;
    host().config.layerHeight = 36;
    clearMessages();
    const size_t before = host().messages.size();
    for (int frame = 0; frame < 250; ++frame) {
        const int instance = frame % 2 ? second : first;
        host().assignLayer(0, instance == first ? floatLayer(1 + frame % 3)
                                                : testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
        RenderJob job;
        job.instance = instance;
        job.request = {0, 0, 64, 36};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
        host().renderFrame(job);
        ASSERT_EQ(job.render, PF_Err_NONE) << "frame " << frame;
        ASSERT_EQ(std::string(job.out.return_msg), instance == second ? brokenGroup : smallLayerReport)
            << "frame " << frame;
    }
    size_t notFinite = 0;
    for (size_t i = before; i < host().messages.size(); ++i)
        notFinite += host().messages[i].level == 3 && host().messages[i].text.rfind(notFinitePrefix, 0) == 0;
    EXPECT_EQ(notFinite, 1u);
    EXPECT_EQ(host().countMessages(3, "", brokenGroup, before), 1u);

    expectARealErrorListed();
    host().config = {};
    host().closeInstance(second);
}

// Two effects rendering in turn, one on a layer below the working range, the
// other with a popup value outside its choices: each report is listed once,
// and the return message of every render of its effect says it.
TEST_F(PluginEngine, EffectsRenderingInTurnListTheirHostValueReportsOnce)
{
    const int outputSelection = host().indexOf("Output Selection");
    ASSERT_GT(outputSelection, 0);
    const int first = host().currentInstance();
    const int second = addInstance([&] { host().parameters[outputSelection].def.u.pd.value = 0; });

    struct Effect {
        int instance;
        int width;
        int height;
        std::string report; // the start of its text
    };
    const Effect effects[] = {
        {first, 32, 18, "The layer is 32 x 18 pixels, outside the working range of "},
        {second, 64, 64, "The host value 0 of \"Output Selection\" is outside its 11 choices: 1 is used."},
    };
    auto startsWith = [](const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; };
    clearMessages();
    const size_t before = host().messages.size();
    for (int frame = 0; frame < 250; ++frame) {
        const Effect& effect = effects[frame % 2];
        host().config.layerWidth = effect.width;
        host().config.layerHeight = effect.height;
        host().assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, effect.width, effect.height));
        RenderJob job;
        job.instance = effect.instance;
        job.request = {0, 0, effect.width, effect.height};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, effect.width, effect.height);
        host().renderFrame(job);
        ASSERT_EQ(job.render, PF_Err_NONE) << "frame " << frame;
        ASSERT_TRUE(startsWith(job.out.return_msg, effect.report)) << "frame " << frame << ": " << job.out.return_msg;
    }
    for (const Effect& effect : effects) {
        size_t listed = 0;
        for (size_t i = before; i < host().messages.size(); ++i)
            listed += host().messages[i].level == 3 && startsWith(host().messages[i].text, effect.report);
        EXPECT_EQ(listed, 1u) << effect.report;
    }

    expectARealErrorListed();
    host().config = {};
    host().closeInstance(second);
}

std::atomic<int> resultWindows{0};
void countTextureResult(const TextureOperationInstructions&) { ++resultWindows; }
void countComputeResult(const ComputeOperationInstructions&) { ++resultWindows; }

TEST_F(PluginEngine, ObserverModeShowsNoResultWindowInHostRenders)
{
    setOperationResultHooks(countTextureResult, countComputeResult);
    getAppState().observerMode = true;
    resultWindows = 0;
    render();
    std::vector<RenderJob> jobs(2);
    for (RenderJob& job : jobs)
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB128, 256, 144);
    host().renderConcurrently(jobs);
    for (const RenderJob& job : jobs)
        EXPECT_EQ(job.render, PF_Err_NONE) << job.out.return_msg;
    EXPECT_EQ(resultWindows, 0) << "neither on the host's thread nor on a worker";
    EXPECT_TRUE(windowHidden());

    // The same render on the window's thread would have stopped at each
    // operation to show it.
    claimWindowThread();
    render();
    releaseWindowThread();
    EXPECT_GT(resultWindows, 0);

    getAppState().observerMode = false;
    installOperationResultWindows();
}

void failingFrameEnd()
{
    vkDeviceWaitIdle(getDevice());
    throw std::runtime_error("a frame could not be finished");
}

// One quit for one opening: a second would stay queued for the next.
bool quitPushed = false;

void closingFrameEnd()
{
    vkDeviceWaitIdle(getDevice());
    if (quitPushed)
        return;
    quitPushed = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// The host window's calls of one opening, without the title bar's colour.
std::vector<std::string> openingCalls()
{
    std::vector<std::string> kept;
    for (const std::string& call : engine().host->windowCalls)
        if (call.find("title bar") == std::string::npos)
            kept.push_back(call);
    engine().host->windowCalls.clear();
    return kept;
}

// A panel that fails half-way through the next frame, with a window and an
// id of its own still open.
bool panelFailsInNextFrame = false;

void failingPanel(ImGuiContext*, ImGuiContextHook*)
{
    if (!panelFailsInNextFrame)
        return;
    panelFailsInNextFrame = false;
    ImGui::Begin("A failing panel");
    ImGui::PushID("failing");
    throw std::runtime_error("a panel could not be drawn");
}

TEST_F(PluginEngine, AFrameThatThrowsStillGivesTheHostItsWindowBack)
{
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = failingPanel;
    const ImGuiID hookId = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    struct Case {
        const char* what;
        FrameEndWait frameEnd;
        bool panelFails;
    };
    const Case cases[] = {
        {"a frame could not be finished", failingFrameEnd, false},
        {"a panel could not be drawn", nullptr, true},
    };
    PF_UserChangedParamExtra info{host().indexOf("Info")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (testhost::HostParameter& parameter : host().parameters)
            parameter.def.uu.change_flags = 0;
        host().windowCalls.clear();
        setFrameEndWait(c.frameEnd);
        panelFailsInNextFrame = c.panelFails;
        const PF_Err result = host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &info);
        setFrameEndWait(nullptr);

        EXPECT_EQ(result, PF_Err_NONE);
        EXPECT_EQ(host().returnMessage(),
                  std::string("Glimmerdrome [PF_Cmd_USER_CHANGED_PARAM]: An Exception was thrown..: ") + c.what);
        EXPECT_EQ(openingCalls(), (std::vector<std::string>{"owner 4242 of " + std::to_string(nativeWindowHandle()),
                                                            "disable 4242", "raise 4242", "enable 4242"}));
        EXPECT_TRUE(windowHidden()) << "no window left on screen that nothing draws";
        EXPECT_FALSE(ImGui::GetCurrentContext()->WithinFrameScope) << "no frame left open";
        EXPECT_FALSE(onWindowThread());
        ASSERT_TRUE(renderMutex().try_lock()) << "the render lock is free";
        renderMutex().unlock();
        for (const testhost::HostParameter& parameter : host().parameters)
            EXPECT_EQ(parameter.def.uu.change_flags, 0) << parameter.def.name << ": nothing written back";

        // Renders and the next opening go on as before.
        render();
        quitPushed = false;
        setFrameEndWait(closingFrameEnd);
        EXPECT_EQ(host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &info), PF_Err_NONE) << host().returnMessage();
        setFrameEndWait(nullptr);
        std::vector<std::string> calls = openingCalls();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[3], "enable 4242");
        EXPECT_TRUE(windowHidden());
    }
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId);
}

const std::string popupInTheWindow = "A project could not be saved from the open window";

void popupFrameEnd()
{
    vkDeviceWaitIdle(getDevice());
    if (!quitPushed)
        sendMessage(ErrorPopup, "Save Project", popupInTheWindow);
    closingFrameEnd();
}

// The interface open inside the host's command is a window of ours: a popup
// there opens its box, as in the standalone program, and leaves the return
// message alone.
TEST_F(PluginEngine, APopupInTheOpenWindowOpensItsBox)
{
    const size_t boxes = host().boxes.size();
    const size_t texts = host().returnMessageTexts.size();
    quitPushed = false;
    setFrameEndWait(popupFrameEnd);
    PF_UserChangedParamExtra info{host().indexOf("Info")};
    EXPECT_EQ(host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &info), PF_Err_NONE);
    setFrameEndWait(nullptr);
    ASSERT_EQ(host().boxes.size(), boxes + 1);
    EXPECT_EQ(host().boxes.back().text, popupInTheWindow);
    EXPECT_EQ(host().boxes.back().kind, 2);
    for (size_t i = texts; i < host().returnMessageTexts.size(); ++i)
        EXPECT_NE(host().returnMessageTexts[i], popupInTheWindow);
}

// What the first frame of an opening found, and the user's edits in it.
struct FirstFrame {
    int frames = 0;
    bool stacksEmpty = false;
    bool folderEmpty = false;
} firstFrame;

void editingFrameEnd()
{
    vkDeviceWaitIdle(getDevice());
    if (firstFrame.frames++ > 0)
        return;
    firstFrame.stacksEmpty = undoStack.empty() && redoStack.empty();
    firstFrame.folderEmpty = getAppState().projectDirectory.empty();
    auto& deflicker = pipelineParameterManager->advancedDeflicker;
    deflicker->setValue(!deflicker->value);
    editGhostGroup([](GhostGroup& group) { group.setName("Renamed in the window"); });
    closingFrameEnd();
}

TEST_F(PluginEngine, EditsOfAnOpeningReachTheHostAndItsHistoryDoesNot)
{
    // History and a project folder from before: an undo entry and a redo entry.
    getAppState().projectDirectory = "/projects/earlier";
    auto& deflicker = pipelineParameterManager->advancedDeflicker;
    auto& selection = pipelineParameterManager->ghosts->general->currentlySelectedGhost;
    deflicker->setValue(!deflicker->value);
    selection->setValue(selection->value + 1);
    undo();
    ASSERT_FALSE(undoStack.empty());
    ASSERT_FALSE(redoStack.empty());

    const int deflickerControl = host().indexOf("Advanced Deflicker");
    const int ghostsControl = host().indexOf("Ghosts List");
    ASSERT_GT(deflickerControl, 0);
    ASSERT_GT(ghostsControl, 0);
    const PF_Boolean hostDeflicker = host().parameters[deflickerControl].def.u.bd.value;
    for (testhost::HostParameter& parameter : host().parameters)
        parameter.def.uu.change_flags = 0;
    firstFrame = {};
    quitPushed = false;
    setFrameEndWait(editingFrameEnd);
    PF_UserChangedParamExtra info{host().indexOf("Info")};
    EXPECT_EQ(host().sendCommand(PF_Cmd_USER_CHANGED_PARAM, &info), PF_Err_NONE) << host().returnMessage();
    setFrameEndWait(nullptr);

    EXPECT_TRUE(firstFrame.stacksEmpty);
    EXPECT_TRUE(firstFrame.folderEmpty);
    const PF_ParamDef& deflickerDef = host().parameters[deflickerControl].def;
    EXPECT_EQ(deflickerDef.u.bd.value, hostDeflicker ? 0 : 1);
    EXPECT_EQ(deflickerDef.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    const PF_ParamDef& ghostsDef = host().parameters[ghostsControl].def;
    EXPECT_EQ(ghostsDef.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    EXPECT_NE(host().handleBytes(ghostsDef.u.arb_d.value).find("Renamed in the window"), std::string::npos);
    host().parameters[deflickerControl].def.u.bd.value = hostDeflicker;
}

// The program ends the engine after every test, under the render lock, as a
// host's exit does; renders and openings of the interface sent after the end
// are refused through the return message alone and reach neither the layers,
// the device nor the message list.
class EngineEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!engine().ready)
            return;
        {
            std::lock_guard lock(renderMutex());
            endEngine(EXIT_FAILURE);
        }
        TestHost& host = *engine().host;
        host.config = {};
        host.config.layerWidth = 64;
        host.config.layerHeight = 36;
        host.assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
        host.windowCalls.clear();
        const int textures = TextureVK::constructedCount();
        const size_t messages = host.messages.size();
        const std::string ended = "Glimmerdrome has ended: the host is exiting.";

        RenderJob job;
        job.request = {0, 0, 64, 36};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
        host.renderFrame(job);
        EXPECT_EQ(job.preRender, PF_Err_HANDLER_FAILED) << "every command after the end is refused";
        EXPECT_EQ(job.render, -1) << "a host sends no render after a failed pre-render";
        EXPECT_EQ(std::string(job.out.return_msg), ended);
        EXPECT_TRUE(job.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_EQ(job.checkoutPixelsCalls, 0);
        EXPECT_EQ(std::count(job.log.begin(), job.log.end(), "checkout output"), 0);

        // Closes the window should it open after all.
        testhost::WindowUser user;
        user.start();
        PF_UserChangedParamExtra info{host.indexOf("Info")};
        EXPECT_EQ(host.sendCommand(PF_Cmd_USER_CHANGED_PARAM, &info), PF_Err_HANDLER_FAILED);
        user.finish();
        EXPECT_EQ(host.returnMessage(), ended);
        EXPECT_EQ(host.windowCalls, std::vector<std::string>{}) << "the window stays shut";
        EXPECT_EQ(host.messages.size(), messages) << "the exiting thread may be destroying the message list";
        EXPECT_EQ(TextureVK::constructedCount(), textures);
    }
};

[[maybe_unused]] ::testing::Environment* const engineEnd = ::testing::AddGlobalTestEnvironment(new EngineEnd);

} // namespace
