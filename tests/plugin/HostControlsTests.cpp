// The host's controls kept consistent: which controls an override layer or
// the flaremap mode greys out, and linked pairs mirrored in the host.

#include "TestHost.h"

#include "core/Messages.h"
#include "plugin/EntryPoints.h"
#include "plugin/HostControls.h"
#include "plugin/ParameterIndexMap.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace {

using testhost::TestHost;

// Each test starts from a completed parameter set-up, with count holding the number of registered
// parameters.
class HostControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearMessages();
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        count = parameterIndexMap().registeredParameterCount();
    }
    // Every test must end with no host problems and with each checked-out parameter checked back
    // in.
    void TearDown() override
    {
        EXPECT_TRUE(host.problems().empty());
        EXPECT_EQ(host.checkinCalls, static_cast<int>(host.checkoutLog.size()));
    }

    // The indices from the parameter index map are the same ones that host.parameters uses, which
    // is what control relies on.
    int index(const std::string& name) { return parameterIndexMap().indexOf(name); }
    PF_ParamDef& control(const std::string& name) { return host.parameters.at(index(name)).def; }

    // The indices sent disabled by one PF_Cmd_UPDATE_PARAMS_UI.
    std::set<int> disabledAfterUpdate(PF_Err expected = PF_Err_NONE)
    {
        // Cleared first, so the set reflects only the updates sent by this one command.
        host.uiUpdates.clear();
        EXPECT_EQ(host.sendCommand(PF_Cmd_UPDATE_PARAMS_UI), expected);
        std::set<int> disabled;
        for (auto [i, flags] : host.uiUpdates)
            if (flags & PF_PUI_DISABLED)
                disabled.insert(i);
        return disabled;
    }

    // Both ends are included: range(3, 5) gives {3, 4, 5}.
    std::set<int> range(int from, int to)
    {
        std::set<int> indices;
        for (int i = from; i <= to; ++i)
            indices.insert(i);
        return indices;
    }

    TestHost host{{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
                  "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
    int count = 0;
};

TEST_F(HostControls, TheIdleFlaremapGroupAndOverriddenRunsAreDisabled)
{
    const int position = index("Flaremap Position");
    const int size = index("Flaremap Size");
    const int threshold = index("Flaremap Threshold");
    const int smoothness = index("Flaremap Smoothness");
    // Mode 1 disables Threshold and Smoothness together with the index just before Threshold and
    // the one just after Smoothness; mode 2 does the same around Position and Size.
    const std::set<int> fromBackground{threshold - 1, threshold, smoothness, smoothness + 1};
    const std::set<int> custom{position - 1, position, size, size + 1};

    control("Flaremap Generation Mode").u.pd.value = 1;
    EXPECT_EQ(disabledAfterUpdate(), fromBackground);
    // An update goes out for every registered control, starting at index 1, whether or not its
    // state changed.
    ASSERT_EQ(static_cast<int>(host.uiUpdates.size()), count) << "every control from \"Info\" on is sent";
    EXPECT_EQ(host.uiUpdates.front().first, 1);
    // A control disabled before is enabled again, other bits kept.
    EXPECT_EQ(control("Flaremap Threshold").ui_flags & PF_PUI_DISABLED, PF_PUI_DISABLED);
    EXPECT_EQ(control("Info").ui_flags, PF_PUI_CONTROL);

    control("Flaremap Generation Mode").u.pd.value = 2;
    EXPECT_EQ(disabledAfterUpdate(), custom);
    EXPECT_EQ(control("Flaremap Threshold").ui_flags & PF_PUI_DISABLED, 0);

    // A lens layer adds only the lens preset to the set that the flaremap mode disables.
    host.assignLayer(index("Lens Texture Override"), testhost::makeWorld(PF_PixelFormat_ARGB32, 4, 4));
    std::set<int> expected = custom;
    expected.insert(index("Lens Texture Preset"));
    EXPECT_EQ(disabledAfterUpdate(), expected);
    host.assignLayer(index("Lens Texture Override"), nullptr);

    // The flaremap layer with the other mode: both groups and the run up to
    // "Flaremap Smoothness", but not the group end after it.
    host.assignLayer(index("Flaremap Texture Override"), testhost::makeWorld(PF_PixelFormat_ARGB32, 4, 4));
    std::set<int> disabled = disabledAfterUpdate();
    expected = custom;
    // The flaremap layer disables every index from just after its own control through Smoothness,
    // on top of the mode 2 set.
    std::set<int> run = range(index("Flaremap Texture Override") + 1, smoothness);
    expected.insert(run.begin(), run.end());
    EXPECT_EQ(disabled, expected);
    EXPECT_FALSE(disabled.count(smoothness + 1));
    host.assignLayer(index("Flaremap Texture Override"), nullptr);

    // For each of these layers, the run from the next index through the named control is disabled
    // as well as the mode 2 set.
    for (auto [layer, last] : {std::pair{"Flare Texture Override", "Flare Discometry Offset"},
                               std::pair{"Lens Dirt Generator Override", "Dust Particles Seed"},
                               std::pair{"Lens Dirt Defocus Override", "Lens Dirt Dispersion Saturation"}}) {
        host.assignLayer(index(layer), testhost::makeWorld(PF_PixelFormat_ARGB32, 4, 4));
        expected = custom;
        run = range(index(layer) + 1, index(last));
        expected.insert(run.begin(), run.end());
        EXPECT_EQ(disabledAfterUpdate(), expected) << layer;
        host.assignLayer(index(layer), nullptr);
    }
}

TEST_F(HostControls, RefusedHostCallsLeaveControlsEnabledAndStopTheUpdates)
{
    control("Flaremap Generation Mode").u.pd.value = 1;
    host.assignLayer(index("Lens Texture Override"), testhost::makeWorld(PF_PixelFormat_ARGB32, 4, 4));
    // The lens layer's checkout is the first: refused, it counts as no layer
    // and nothing is checked in for it.
    host.config.failCheckoutCall = host.checkoutCalls + 1;
    EXPECT_FALSE(disabledAfterUpdate().count(index("Lens Texture Preset")));
    host.config.failCheckoutCall = 0;

    // The fifth update call is refused: the command returns the host's error and stops, leaving
    // five entries recorded.
    host.config.failUpdateParamUiCall = 5;
    disabledAfterUpdate(host.config.hostError);
    EXPECT_EQ(host.uiUpdates.size(), 5u);
    host.config.failUpdateParamUiCall = 0;

    host.config.missingSuites = {"PF Param Utils Suite"};
    size_t before = host.messages.size();
    disabledAfterUpdate(PF_Err_MISSING_SUITE);
    // With the suite missing, the command returns PF_Err_MISSING_SUITE, and exactly one level-5
    // message is posted after the count taken before it.
    EXPECT_EQ(host.countMessages(5, "", "Param Utils Suite 3 is not available...", before), 1u);
}

TEST_F(HostControls, PairSlidersMirrorOnlyWhileLinkedAndNeverPastTheEnds)
{
    // The test relies on X, Y and the linked box sitting at three consecutive indices.
    const int x = index("Glow Scale X");
    const int y = x + 1;
    const int linked = x + 2;
    ASSERT_EQ(index("Glow Scale Linked"), linked);

    // Flags are cleared on every non-null pointer first, so any change flag seen afterwards was
    // set by this command.
    auto change = [&](int changed, std::vector<PF_ParamDef*> pointers) {
        for (PF_ParamDef* p : pointers)
            if (p)
                p->uu.change_flags = 0;
        PF_UserChangedParamExtra extra{changed};
        return host.sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra, pointers.data());
    };
    // The list covers every host parameter, index 0 included, in host order.
    auto pointers = [&] {
        std::vector<PF_ParamDef*> all;
        for (auto& parameter : host.parameters)
            all.push_back(&parameter.def);
        return all;
    };

    struct Case {
        int changed;
        int linkedValue;
        double xAfter;
        double yAfter;
        int marked; // the index marked changed, 0 for none
    };
    // Unlinked, nothing changes. Linked, the other slider takes the changed one's value and only
    // that other slider is marked, for example y becomes 0.3 when x is changed.
    const Case cases[] = {
        {x, 0, 0.3, 0.7, 0},
        {x, 1, 0.3, 0.3, y},
        {y, 1, 0.7, 0.7, x},
        {y, 0, 0.3, 0.7, 0},
    };
    for (const Case& c : cases) {
        host.parameters[x].def.u.fs_d.value = 0.3;
        host.parameters[y].def.u.fs_d.value = 0.7;
        host.parameters[linked].def.u.bd.value = c.linkedValue;
        EXPECT_EQ(change(c.changed, pointers()), PF_Err_NONE);
        EXPECT_EQ(host.parameters[x].def.u.fs_d.value, c.xAfter) << c.changed << " " << c.linkedValue;
        EXPECT_EQ(host.parameters[y].def.u.fs_d.value, c.yAfter) << c.changed << " " << c.linkedValue;
        for (int i : {x, y, linked})
            EXPECT_EQ(host.parameters[i].def.uu.change_flags, i == c.marked ? 1 : 0) << i;
    }

    // Past the last control lie a linked box and a slider that a reader past
    // num_params would mirror into.
    PF_ParamDef beyondBox{};
    beyondBox.param_type = PF_Param_CHECKBOX;
    beyondBox.u.bd.value = 1;
    PF_ParamDef beyondSlider{};
    beyondSlider.param_type = PF_Param_FLOAT_SLIDER;
    std::vector<PF_ParamDef*> padded = pointers();
    // padded[count] is the last registered control; it is turned into a slider holding 9.0, so any
    // mirroring past the end would copy that 9.0 into beyondSlider.
    PF_ParamDef& last = *padded[count];
    PF_ParamDef saved = last;
    last.param_type = PF_Param_FLOAT_SLIDER;
    last.u.fs_d.value = 9.0;
    padded.push_back(&beyondSlider);
    padded.push_back(&beyondBox);
    // The last index, one past it, -1 and 0 must all leave the out-of-range slider at 0 and
    // unmarked.
    for (int changed : {count, count + 1, -1, 0}) {
        EXPECT_EQ(change(changed, padded), PF_Err_NONE) << changed;
        EXPECT_EQ(beyondSlider.u.fs_d.value, 0.0) << changed;
        EXPECT_EQ(beyondSlider.uu.change_flags, 0) << changed;
    }
    last = saved;
    // An override layer reported as changed does nothing either.
    EXPECT_EQ(change(index("Lens Dirt Defocus Override"), pointers()), PF_Err_NONE);
}

} // namespace
