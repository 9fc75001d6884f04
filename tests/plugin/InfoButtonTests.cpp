// The "Info" control as a button: what it draws through the host's drawing
// suites in each state, the pointer and the click.

#include "TestHost.h"

#include "core/Messages.h"
#include "gpu/DecodedImage.h"
#include "assets/EmbeddedImages.h"
#include "plugin/EffectRecords.h"
#include "plugin/EntryPoints.h"
#include "plugin/InterfaceFromHost.h"
#include "plugin/ParameterIndexMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

using testhost::TestHost;

// Fixture around an in-process TestHost built from the plug-in's entry points; every event it
// sends carries the effect window frame {20,40,340,160} as left, top, right, bottom.
class InfoButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empties the shared message list, so that counts taken later start from this test's
        // messages only.
        clearMessages();
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        info = parameterIndexMap().indexOf("Info");
        // host.parameters is indexed with this value below, so the tests depend on "Info" being
        // parameter 1.
        ASSERT_EQ(info, 1);
        // The pointer and the reports of an earlier test's effect, which may
        // have had this host's effect reference: a pointer move outside the
        // button and a clean draw leave neither behind.
        pointerAt(0, 0);
        draw();
    }
    void TearDown() override { EXPECT_TRUE(host.problems().empty()); }

    // index defaults to 1, the Info control; other indices address other controls.
    PF_EventExtra event(int type, int index = 1)
    {
        PF_EventExtra extra{};
        extra.event_type = type;
        extra.effect_win.index = index;
        extra.effect_win.current_frame = {20, 40, 340, 160};
        return extra;
    }

    // Clears the host's record first, so the returned list holds only this draw's calls, and
    // requires the event to be marked as handled.
    std::vector<std::string> draw()
    {
        host.drawCalls.clear();
        PF_EventExtra extra = event(PF_Event_DRAW);
        EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &extra), PF_Err_NONE);
        EXPECT_EQ(extra.evt_out_flags, PF_EO_HANDLED_EVENT);
        return host.drawCalls;
    }

    // The pointer position only reaches the plug-in through an ADJUST_CURSOR event, which updates
    // its hover state.
    void pointerAt(int x, int y)
    {
        host.config.mouse = {x, y};
        PF_EventExtra extra = event(PF_Event_ADJUST_CURSOR);
        EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &extra), PF_Err_NONE);
    }

    TestHost host{{EffectMain, PluginDataEntryFunction2, &EffectPiplResource},
                  "/in-process/bin/Glimmerdrome-AE-1_1_0.so", std::cout};
    int info = 0;
};

TEST_F(InfoButton, PicturesReachTheHostBlueFirst)
{
    const std::array<ButtonPicture, 3>& pictures = infoButtonPictures();
    const EmbeddedResource sources[] = {embeddedImages::infoButtonFace(), embeddedImages::infoButtonShade(),
                                        embeddedImages::infoButtonLabel()};
    // Each embedded picture is decoded to RGBA and compared with the plug-in's BGRA copy: bytes 0
    // and 2 swapped, 1 and 3 unchanged.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(pictures[i].width, 300);
        ASSERT_EQ(pictures[i].height, 100);
        DecodedImage rgba = decodeImageMemory(sources[i].data, sources[i].size, DecodedPixelType::UInt8, {4096});
        ASSERT_EQ(rgba.status, ImageDecodeStatus::Decoded);
        const auto* values = static_cast<const uint8_t*>(rgba.pixels.get());
        bool redDiffersFromBlue = false;
        for (size_t p = 0; p < rgba.valueCount(); p += 4) {
            ASSERT_EQ(pictures[i].bgra[p], values[p + 2]);
            ASSERT_EQ(pictures[i].bgra[p + 1], values[p + 1]);
            ASSERT_EQ(pictures[i].bgra[p + 2], values[p]);
            ASSERT_EQ(pictures[i].bgra[p + 3], values[p + 3]);
            // For a grey picture the swap would be invisible, so the face must have some pixel
            // where red differs from blue.
            redDiffersFromBlue = redDiffersFromBlue || values[p] != values[p + 2];
        }
        if (i == 0) {
            EXPECT_TRUE(redDiffersFromBlue) << "the face is coloured: a missing swap would show";
        }
    }
}

TEST_F(InfoButton, FaceShadeAndLabelInOrderInEachState)
{
    // Expected calls: three 300x100 images with 1200-byte rows (300 pixels times 4 bytes), the
    // face, an optional shade at the given opacity, the label, then three releases.
    auto expected = [](const char* shade) {
        std::vector<std::string> calls;
        std::vector<std::string> images;
        for (const ButtonPicture& picture : infoButtonPictures()) {
            calls.push_back("image 300x100 row 1200 layout 6 first " + std::to_string(picture.bgra[0]) + " " +
                            std::to_string(picture.bgra[1]) + " " + std::to_string(picture.bgra[2]) + " " +
                            std::to_string(picture.bgra[3]));
        }
        // With the frame {20,40,340,160} the button is drawn from 30,45, so it covers x 30 to 330
        // and y 45 to 145.
        calls.push_back("draw 1 at 30,45 opacity 1");
        if (shade)
            calls.push_back(std::string("draw 2 at 30,45 opacity ") + shade);
        calls.push_back("draw 3 at 30,45 opacity 1");
        for (const char* release : {"release 1", "release 2", "release 3"})
            calls.push_back(release);
        return calls;
    };
    // Hover removes the shade; the pointer at 0,0 from SetUp is outside, giving the 0.2 shade.
    EXPECT_EQ(draw(), expected("0.2")) << "enabled, the pointer elsewhere";
    // Both edges are excluded: 31,46 and 329,144 count as inside, but 30,45 and x 330 do not.
    pointerAt(31, 46);
    EXPECT_EQ(draw(), expected(nullptr)) << "enabled, the pointer just inside";
    pointerAt(30, 45);
    EXPECT_EQ(draw(), expected("0.2")) << "on the corner is not inside";
    pointerAt(329, 144);
    EXPECT_EQ(draw(), expected(nullptr));
    pointerAt(330, 100);
    EXPECT_EQ(draw(), expected("0.2")) << "on the right edge is not inside";
    pointerAt(100, 80);
    // Disabled shows the 0.4 shade even with the pointer at 100,80, inside the button.
    host.config.effectEnabled = false;
    EXPECT_EQ(draw(), expected("0.4")) << "disabled, hovered or not";

    // Another control's events draw nothing.
    host.drawCalls.clear();
    // Control 5 is not the Info control: no drawing calls, and the event stays unhandled.
    PF_EventExtra other = event(PF_Event_DRAW, 5);
    EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &other), PF_Err_NONE);
    EXPECT_TRUE(host.drawCalls.empty());
    EXPECT_EQ(other.evt_out_flags, PF_EO_NONE);
}

TEST_F(InfoButton, AClickMarksInfoOnlyOnAnEnabledEffect)
{
    pointerAt(100, 80);
    // Cleared first, so the check below sees only this click's mark.
    host.parameters[info].def.uu.change_flags = 0;
    PF_EventExtra click = event(PF_Event_DO_CLICK);
    EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &click), PF_Err_NONE);
    EXPECT_EQ(host.parameters[info].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    EXPECT_EQ(click.evt_out_flags, PF_EO_HANDLED_EVENT);
    // Index 4 is the shade draw after three image calls and the face; it comes back at 0.2
    // although the pointer is still at 100,80.
    EXPECT_EQ(draw()[4], "draw 2 at 30,45 opacity 0.2") << "a click forgets the pointer";

    host.config.effectEnabled = false;
    host.parameters[info].def.uu.change_flags = 0;
    click = event(PF_Event_DO_CLICK);
    EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &click), PF_Err_NONE);
    // On a disabled effect the click is still handled, but Info is not marked and the host is
    // asked to show the enable message.
    EXPECT_EQ(host.parameters[info].def.uu.change_flags, 0);
    EXPECT_EQ(click.evt_out_flags, PF_EO_HANDLED_EVENT);
    EXPECT_EQ(host.returnMessage(), "Please enable the effect to enter the Glimmerdrome interface.");
}

TEST_F(InfoButton, EachMissingSuiteIsNamed)
{
    struct Case {
        std::string suite;
        int event;
        std::string returnMessage;
        std::string error;
    };
    // Each case names the missing suite, the event that needs it, the text returned to the host
    // and the text listed; for the advanced item suite the two texts differ.
    const Case cases[] = {
        {"PF Effect Custom UI Suite", PF_Event_DRAW, "Effect Custom UI Suite 1 is not available...",
         "Effect Custom UI Suite 1 is not available..."},
        {"DRAWBOT Surface Suite", PF_Event_DRAW, "The Drawbot Suite could not be acquired.",
         "The Drawbot Suite could not be acquired."},
        {"PF AE Adv Item Suite", PF_Event_DO_CLICK, "Please enable the effect to enter the Glimmerdrome interface.",
         "Advanced Item Suite 1 is not available..."},
        {"PF AE App Suite", PF_Event_ADJUST_CURSOR, "Could not acquire the PFAppSuite4.",
         "Could not acquire the PFAppSuite4."},
    };
    for (const Case& c : cases) {
        // Resetting the whole config leaves only this case's suite missing.
        host.config = {};
        host.config.missingSuites = {c.suite};
        host.parameters[info].def.uu.change_flags = 0;
        PF_EventExtra extra = event(c.event);
        size_t before = host.messages.size();
        host.sendCommand(PF_Cmd_EVENT, &extra);
        EXPECT_EQ(host.returnMessage(), c.returnMessage) << c.suite;
        // Exactly one matching entry must be added after index before.
        EXPECT_EQ(host.countMessages(5, "", c.error, before), 1u) << c.suite;
        // No failure marks the Info control as changed.
        EXPECT_EQ(host.parameters[info].def.uu.change_flags, 0) << c.suite;
    }

    // A host that gives no drawing reference: said, the host's error
    // returned, nothing drawn.
    host.config = {};
    host.config.drawingReferenceMissing = true;
    host.drawCalls.clear();
    PF_EventExtra extra = event(PF_Event_DRAW);
    size_t before = host.messages.size();
    // The call returns the error the host's configuration gives for the missing reference.
    EXPECT_EQ(host.sendCommand(PF_Cmd_EVENT, &extra), host.config.hostError);
    EXPECT_EQ(host.returnMessage(), "Could not get the drawing reference.");
    EXPECT_EQ(host.countMessages(5, "", "Could not get the drawing reference.", before), 1u);
    EXPECT_EQ(host.drawCalls, std::vector<std::string>{});
}

// The host draws the button again and again: a suite it lacks is named to
// the host on every draw and in the message list once, which still takes a
// real error after hundreds of draws.
TEST_F(InfoButton, ASuiteMissingOnEveryDrawIsListedOnce)
{
    host.config.missingSuites = {"PF AE Adv Item Suite"};
    const std::string missing = "Advanced Item Suite 1 is not available...";
    size_t before = host.messages.size();
    // 250 draws each return the text and set DISPLAY_ERROR_MESSAGE, yet only one entry is added to
    // the list.
    for (int frame = 0; frame < 250; ++frame) {
        PF_EventExtra extra = event(PF_Event_DRAW);
        ASSERT_EQ(host.sendCommand(PF_Cmd_EVENT, &extra), PF_Err_NONE);
        ASSERT_EQ(host.returnMessage(), missing) << "draw " << frame;
        ASSERT_EQ(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    }
    EXPECT_EQ(host.countMessages(5, "", missing, before), 1u);

    // A draw with the suite forgets it: the next one without is listed again.
    host.config.missingSuites.clear();
    // This draw succeeds and clears the remembered report, so the next two draws without the suite
    // add one entry again.
    draw();
    host.config.missingSuites = {"PF AE Adv Item Suite"};
    before = host.messages.size();
    draw();
    draw();
    EXPECT_EQ(host.countMessages(5, "", missing, before), 1u);

    // A different missing suite is a new report and is listed even right after another suite's
    // report.
    host.config.missingSuites = {"PF Effect Custom UI Suite"};
    before = host.messages.size();
    PF_EventExtra extra = event(PF_Event_DRAW);
    host.sendCommand(PF_Cmd_EVENT, &extra);
    EXPECT_EQ(host.countMessages(5, "", "Effect Custom UI Suite 1 is not available...", before), 1u);
}

// A host moves the pointer between draws: each kind of event keeps what it
// reported, so a pointer move that never asks for a suite does not make the
// next draw list the missing one again; a report of a pointer move or a draw
// is listed once as well.
TEST_F(InfoButton, EachKindOfEventKeepsItsOwnReports)
{
    struct Case {
        const char* what;
        std::function<void(testhost::HostConfig&)> configure;
        std::string text;
    };
    const Case cases[] = {
        {"advanced item suite missing", [](auto& c) { c.missingSuites = {"PF AE Adv Item Suite"}; },
         "Advanced Item Suite 1 is not available..."},
        {"app suite missing", [](auto& c) { c.missingSuites = {"PF AE App Suite"}; },
         "Could not acquire the PFAppSuite4."},
        {"custom UI suite missing", [](auto& c) { c.missingSuites = {"PF Effect Custom UI Suite"}; },
         "Effect Custom UI Suite 1 is not available..."},
        {"drawing suite missing", [](auto& c) { c.missingSuites = {"DRAWBOT Surface Suite"}; },
         "The Drawbot Suite could not be acquired."},
        {"no drawing reference", [](auto& c) { c.drawingReferenceMissing = true; },
         "Could not get the drawing reference."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A clean draw and a pointer move before configuring clear the reports of the earlier case
        // for both event kinds.
        host.config = {};
        draw();
        pointerAt(100, 80);
        c.configure(host.config);
        const size_t before = host.messages.size();
        for (int round = 0; round < 100; ++round) {
            // Alternating draws and pointer moves must not make either kind list the report again;
            // the last returned text must still be this case's text.
            for (int type : {PF_Event_DRAW, PF_Event_ADJUST_CURSOR}) {
                PF_EventExtra extra = event(type);
                host.sendCommand(PF_Cmd_EVENT, &extra);
            }
            ASSERT_EQ(host.returnMessageTexts.back(), c.text) << "round " << round;
        }
        EXPECT_EQ(host.countMessages(5, "", c.text, before), 1u);
    }
    host.config = {};
}

// No command ends an effect instance: the reports of the last few kept,
// an older instance's forgotten, so that it is listed again.
TEST_F(InfoButton, ReportsAreKeptForTheLastFewEffects)
{
    host.config.missingSuites = {"PF AE Adv Item Suite"};
    const std::string missing = "Advanced Item Suite 1 is not available...";
    // The number of effect instances whose reports are remembered at once.
    const int kept = static_cast<int>(EffectRecords<int>::capacity);
    auto drawOf = [&](int instance) {
        // handleEvent is called directly with this instance's in-data, so each reference counts as
        // a separate effect.
        PF_InData in = host.inData(instance);
        PF_OutData out{};
        PF_EventExtra extra = event(PF_Event_DRAW);
        const size_t before = messageCount();
        EXPECT_EQ(handleEvent(&in, &out, nullptr, nullptr, &extra), PF_Err_NONE);
        EXPECT_EQ(std::string(out.return_msg), missing);
        return messageCount() - before;
    };
    // Effect references this host has not handed out before.
    const int first = 1000;
    // The references first to first+kept are one more than fit, so reporting the last of them
    // pushes out the first.
    for (int instance = first; instance <= first + kept; ++instance)
        EXPECT_EQ(drawOf(instance), 1u) << "the first draw of instance " << instance;
    // The later kept references are still remembered, so their second draws add nothing.
    for (int instance = first + 1; instance <= first + kept; ++instance)
        EXPECT_EQ(drawOf(instance), 0u) << "instance " << instance << " is kept";
    // The oldest reference was forgotten, so its report is listed again.
    EXPECT_EQ(drawOf(first), 1u) << "the oldest was forgotten";
}

} // namespace
