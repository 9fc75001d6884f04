// Values between the host's controls and the engine's parameters, in both
// directions, with the host's faults: refused checkouts and check-ins, popups
// outside their choices, layers outside the working size, tiny layers.

#include "KeptEngineValues.h"
#include "TestHost.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "plugin/CommandDispatch.h"
#include "plugin/EntryPoints.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/ParameterTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

namespace {

using testhost::TestHost;

class ParameterTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearMessages();
        // Earlier tests changed values without a render to hand them on.
        publishRegistrationValues();
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        mapSize = parameterIndexMap().size();
        // Start from the host's values, as after a first render.
        ASSERT_EQ(read(), PF_Err_NONE);
        getAppState().renderRequested = false;
    }
    void TearDown() override
    {
        EXPECT_EQ(parameterIndexMap().size(), mapSize) << "lookups never add entries";
        EXPECT_TRUE(host.problems().empty());
        EXPECT_EQ(host.checkinCalls, static_cast<int>(host.checkoutLog.size()))
            << "every parameter checked out is checked in";
    }

    PF_Err read()
    {
        PF_InData in = host.inData();
        std::memset(&out, 0, sizeof out);
        return readParametersFromHost(&in, &out);
    }

    PF_Err write()
    {
        PF_InData in = host.inData();
        std::memset(&out, 0, sizeof out);
        std::vector<PF_ParamDef*> pointers;
        for (testhost::HostParameter& parameter : host.parameters) {
            parameter.def.uu.change_flags = PF_ChangeFlag_NONE;
            pointers.push_back(&parameter.def);
        }
        return writeParametersToHost(&in, &out, pointers.data());
    }

    PF_ParamDef& control(const std::string& name)
    {
        int index = parameterIndexMap().indexOf(name);
        EXPECT_GT(index, 0) << name;
        return host.parameters.at(index).def;
    }

    KeptEngineValues kept;
    TestHost host{{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
                  "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
    PF_OutData out{};
    size_t mapSize = 0;
    PipelineParameterManager& engine = *pipelineParameterManager;
};

// Messages of one title since the given count (other subsystems also report
// while the pass runs).
size_t messagesTitled(const std::string& title, size_t from)
{
    std::vector<std::shared_ptr<GlimmerdromeMessage>> messages = getMessages();
    size_t count = 0;
    for (size_t i = from; i < messages.size(); ++i)
        count += messages[i]->getTitle() == title ? 1 : 0;
    return count;
}

PF_Fixed fixed(double pixels)
{
    return static_cast<PF_Fixed>(pixels * 65536.0);
}

TEST_F(ParameterTransfer, HostValuesReachTheEngineInTheirEngineForm)
{
    control("Output Selection").u.pd.value = 1;
    control("Flare Primary Color").u.cd.value = {255, 128, 0, 255};
    control("Glow Scale X").u.fs_d.value = 0.375;
    control("Glow Scale Y").u.fs_d.value = 0.75;
    control("Glow Scale Linked").u.bd.value = 1;
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(static_cast<int>(engine.outputSelection->value), 0);
    const Color& color = engine.flareGeneration->coloring->flarePrimaryColor->value;
    EXPECT_NEAR(color.red, 0.50196f, 1e-5f);
    EXPECT_EQ(color.green, 0.0f);
    EXPECT_EQ(color.blue, 1.0f);
    EXPECT_EQ(color.alpha, 1.0f);
    EXPECT_EQ(engine.glow->glowScale->value, LinkedPair<float>(0.375f, 0.375f, true));
    EXPECT_TRUE(getAppState().renderRequested);

    // The same values again: nothing changes, no render is asked for.
    getAppState().renderRequested = false;
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_FALSE(getAppState().renderRequested);
    EXPECT_EQ(out.return_msg[0], '\0');
}

TEST_F(ParameterTransfer, TheFlaremapPointFollowsTheLayerAndItsDownsampling)
{
    struct Case {
        int width;
        int height;
        PF_RationalScale downsample;
        double hostX;
        double hostY;
        float x;
        float y;
    };
    const Case cases[] = {
        {1920, 1080, {1, 1}, 960, 540, 0.0f, 0.0f},
        {1920, 1080, {1, 1}, 0, 0, -1.0f, 1.0f},
        // The host keeps full-resolution pixels and hands (480, 270) over.
        {1920, 1080, {1, 2}, 960, 540, 0.0f, 0.0f},
        {1920, 1080, {1, 1}, 1920, 1080, 1.0f, -1.0f},
    };
    auto& position = engine.flaremap->custom->flaremapPosition;
    for (const Case& c : cases) {
        host.config.layerWidth = c.width;
        host.config.layerHeight = c.height;
        host.config.downsampleX = host.config.downsampleY = c.downsample;
        control("Flaremap Position").u.td.x_value = fixed(c.hostX);
        control("Flaremap Position").u.td.y_value = fixed(c.hostY);
        ASSERT_EQ(read(), PF_Err_NONE);
        EXPECT_FLOAT_EQ(position->value.first, c.x) << c.hostX << ", " << c.hostY;
        EXPECT_FLOAT_EQ(position->value.second, c.y) << c.hostX << ", " << c.hostY;
        EXPECT_FALSE(position->value.connected);
    }

    // A layer scaled below one pixel leaves the point where it was, and the
    // point still goes back to the host.
    LinkedPair<float> before = position->value;
    host.config.layerWidth = 1;
    host.config.downsampleX = {1, 2};
    control("Flaremap Position").u.td.x_value = fixed(0);
    int checkins = host.checkinCalls;
    size_t messagesBefore = messageCount();
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(position->value, before);
    EXPECT_EQ(messagesTitled("Parameter transfer", messagesBefore), 1u) << "the layer without a pixel is reported";
    EXPECT_TRUE(std::isfinite(position->value.first));
    EXPECT_GT(host.checkinCalls, checkins);
    EXPECT_FALSE(flaremapPointFromHost(0, 0, 100, 100, {1, 0}, {1, 1}).valid) << "no denominator";
}

TEST_F(ParameterTransfer, PopupsOutsideTheirChoicesAreClampedAndReportedOnce)
{
    const int choices = static_cast<int>(enumerationNames(OutputSelection{}).size());
    struct Case {
        int host;
        int engine;
        size_t reports;
    };
    const Case cases[] = {{0, 0, 1}, {0, 0, 0}, {99, choices - 1, 1}, {choices, choices - 1, 0}, {-5, 0, 1}};
    for (const Case& c : cases) {
        control("Output Selection").u.pd.value = c.host;
        size_t before = messageCount();
        ASSERT_EQ(read(), PF_Err_NONE);
        EXPECT_EQ(static_cast<int>(engine.outputSelection->value), c.engine) << c.host;
        EXPECT_EQ(messagesTitled("Parameter transfer", before), c.reports) << c.host;
    }
}

// A number that is no finite float would reach every render and have no
// written form in a saved project: the engine keeps its value. One outside
// its range is held to it, as a file's is. Each is said once while the host
// holds that value.
TEST_F(ParameterTransfer, HostNumbersTheEngineCannotTakeAsTheyAreAreKeptOrHeldToTheirRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double host;
        float engine;
        size_t reports;
    };
    // "ACES a" lies in 0 to 10.
    const Case cases[] = {{nan, 2.51f, 1},  {nan, 2.51f, 0}, {infinity, 2.51f, 1}, {-infinity, 2.51f, 1},
                          {1e39, 2.51f, 1}, {3.0, 3.0f, 0},  {nan, 3.0f, 1},       {12.0, 10.0f, 1},
                          {12.0, 10.0f, 0}, {-0.5, 0.0f, 1}, {4.0, 4.0f, 0}};
    engine.composite->tonemapping->acesA->value = 2.51f;
    for (const Case& c : cases) {
        control("ACES a").u.fs_d.value = c.host;
        size_t before = messageCount();
        ASSERT_EQ(read(), PF_Err_NONE);
        EXPECT_EQ(engine.composite->tonemapping->acesA->value, c.engine) << c.host;
        EXPECT_EQ(messagesTitled("Parameter transfer", before), c.reports) << c.host;
    }

    // A count far beyond its range would never end a stage.
    control("Smudges Count").u.sd.value = std::numeric_limits<int32_t>::max();
    size_t before = messageCount();
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(engine.lensDirt->generator->smudges->smudgesCount->value, 1000);
    EXPECT_EQ(messagesTitled("Parameter transfer", before), 1u);

    // In a pair, an X or a Y that is no finite float keeps the whole pair.
    const LinkedPair<float> kept = engine.glow->glowScale->value;
    control("Glow Scale Linked").u.bd.value = 0;
    control("Glow Scale X").u.fs_d.value = 0.5;
    control("Glow Scale Y").u.fs_d.value = -infinity;
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(engine.glow->glowScale->value, kept);
    control("Glow Scale Y").u.fs_d.value = 0.25;
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_EQ(engine.glow->glowScale->value, LinkedPair<float>(0.5f, 0.25f, false));
}

TEST_F(ParameterTransfer, ProjectResolutionIsTheLayerWithinTheWorkingRange)
{
    struct Case {
        int width;
        int height;
        LinkedPair<int> resolution;
        size_t reports;
    };
    const Case cases[] = {
        {7680, 4320, {4096, 2304, false}, 1},
        {7680, 4320, {4096, 2304, false}, 0}, // the same layer again: no second report
        {1920, 1080, {1920, 1080, false}, 0},
        {7680, 4320, {4096, 2304, false}, 1}, // back outside after being inside
        {20, 1080, {64, 1080, false}, 1},
        {256, 144, {256, 144, false}, 0},
    };
    for (const Case& c : cases) {
        host.config.layerWidth = c.width;
        host.config.layerHeight = c.height;
        size_t before = messageCount();
        ASSERT_EQ(read(), PF_Err_NONE);
        EXPECT_EQ(engine.projectResolution->value, c.resolution) << c.width << "x" << c.height;
        EXPECT_EQ(messagesTitled("Project Resolution", before), c.reports) << c.width << "x" << c.height;
    }
    getAppState().renderRequested = false;
    ASSERT_EQ(read(), PF_Err_NONE);
    EXPECT_FALSE(getAppState().renderRequested) << "an unchanged size asks for no render";
}

TEST_F(ParameterTransfer, ARefusedCheckoutOrCheckinEndsThePassHostCalls)
{
    for (bool checkin : {false, true}) {
        for (int position : {1, 5, 40}) {
            SCOPED_TRACE((checkin ? "check-in " : "checkout ") + std::to_string(position));
            auto& point = engine.flaremap->custom->flaremapPosition;
            point->value = LinkedPair<float>(0.25f, 0.25f, false);
            control("Flaremap Position").u.td.x_value = fixed(0);
            host.checkoutCalls = host.checkinCalls = 0;
            host.checkoutLog.clear();
            host.config.failCheckoutCall = checkin ? 0 : position;
            host.config.failCheckinCall = checkin ? position : 0;
            EXPECT_EQ(read(), host.config.hostError);
            // Nothing after the failure is asked of the host: at most the
            // rest of a linked pair was already out.
            if (checkin)
                EXPECT_LE(host.checkoutCalls, position + 2);
            else
                EXPECT_EQ(host.checkoutCalls, position);
            EXPECT_EQ(point->value, LinkedPair<float>(0.25f, 0.25f, false)) << "the point is not read";
            EXPECT_EQ(std::count(host.checkoutLog.begin(), host.checkoutLog.end(),
                                 parameterIndexMap().indexOf("Flaremap Position")),
                      0);
        }
    }
    host.config.failCheckoutCall = host.config.failCheckinCall = 0;
}

TEST_F(ParameterTransfer, EngineValuesGoBackMarkedOnlyWhereTheyDiffer)
{
    // The engine's own output is the host's default: the host shows another.
    control("Output Selection").u.pd.value = 1;
    engine.outputSelection->value = static_cast<OutputSelection>(10);
    engine.flareGeneration->coloring->flarePrimaryColor->value = Color(0.999f, 0.5f, 0.0f, 1.0f);
    engine.glow->glowScale->value = LinkedPair<float>(0.25f, 0.5f, false);
    control("Glow Scale Linked").u.bd.value = 1;
    engine.flaremap->custom->flaremapPosition->value = LinkedPair<float>(1.0f, -1.0f, false);
    ASSERT_EQ(write(), PF_Err_NONE);

    EXPECT_EQ(control("Output Selection").u.pd.value, 11);
    const PF_Pixel& color = control("Flare Primary Color").u.cd.value;
    EXPECT_EQ((std::array<int, 4>{color.red, color.green, color.blue, color.alpha}),
              (std::array<int, 4>{254, 127, 0, 255}));
    EXPECT_EQ(control("Glow Scale X").u.fs_d.value, 0.25);
    EXPECT_EQ(control("Glow Scale Y").u.fs_d.value, 0.5);
    EXPECT_EQ(control("Glow Scale Linked").u.bd.value, 0);
    EXPECT_EQ(control("Flaremap Position").u.td.x_value, 1920 << 16);
    EXPECT_EQ(control("Flaremap Position").u.td.y_value, 1080 << 16);
    for (const char* name : {"Output Selection", "Flare Primary Color", "Glow Scale X", "Glow Scale Y",
                             "Glow Scale Linked", "Flaremap Position"})
        EXPECT_EQ(control(name).uu.change_flags, PF_ChangeFlag_CHANGED_VALUE) << name;
    EXPECT_EQ(control("Glow Brightness").uu.change_flags, PF_ChangeFlag_NONE) << "an equal value stays unmarked";

    // The colour's bytes cannot hold 0.999: it is written and marked again;
    // the rest now agree with the host.
    ASSERT_EQ(write(), PF_Err_NONE);
    EXPECT_EQ(control("Flare Primary Color").uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    for (const char* name : {"Output Selection", "Glow Scale X", "Glow Scale Linked", "Flaremap Position"})
        EXPECT_EQ(control(name).uu.change_flags, PF_ChangeFlag_NONE) << name;
    EXPECT_EQ(parameterIndexMap().size(), mapSize);
}

} // namespace

namespace {

// The controls as registered hold the engine's values: a first read changes
// none of the numbers, switches, popups and pairs.
TEST(ParameterTransferRoundTrip, AFirstReadKeepsEveryRegisteredValue)
{
    clearMessages();
    const KeptEngineValues kept;
    TestHost host{{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
                  "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
    host.config.layerWidth = pipelineParameterManager->projectResolution->value.first;
    host.config.layerHeight = pipelineParameterManager->projectResolution->value.second;
    publishRegistrationValues();
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    std::vector<ParameterVariant> parameters = pipelineParameterManager->collectParameters();
    std::vector<std::function<bool()>> unchanged;
    for (const ParameterVariant& parameter : parameters)
        std::visit(
            [&](const auto& pointer) {
                auto before = pointer->value;
                unchanged.push_back([pointer, before] { return pointer->value == before; });
            },
            parameter);
    PF_InData in = host.inData();
    PF_OutData out{};
    ASSERT_EQ(readParametersFromHost(&in, &out), PF_Err_NONE);
    for (size_t i = 0; i < parameters.size(); ++i) {
        std::string name = std::visit([](const auto& pointer) { return pointer->name; }, parameters[i]);
        // What follows the layer, colours (bytes cannot hold every engine
        // value) and the ghost group (tested with its own transfer) aside.
        if (name == "Flaremap Position" || name == "Project Resolution" ||
            parameters[i].index() == ParameterTypeId::ColorValue ||
            parameters[i].index() == ParameterTypeId::GhostGroupValue)
            continue;
        EXPECT_TRUE(unchanged[i]()) << name;
    }
}

} // namespace
