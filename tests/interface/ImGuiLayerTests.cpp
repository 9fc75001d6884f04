/*
 * Checks the Dear ImGui layer through InterfaceHarness: hover delays and item tooltips timed on
 * the harness's program clock, frame times, keys read by scancode and by what a keyboard layout
 * prints, key repeat, SeparatorText layout, item overlap, colour-edit IDs kept per context, and
 * typed text and wheel input. Each test moves the pointer, presses keys or advances the clock
 * through ui, then draws a frame and reads what the widgets saw in it. Many tests draw a frame
 * before checking anything, because the test window takes the pointer only from its second frame.
 * Style and clock settings changed by one case are set again by the next before they matter.
 */
#include "support/InterfaceHarness.h"
#include "TestStyle.h"

#include "interface/ImGuiLayer.h"
#include "interface/StyledImGui.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace uitest;

namespace {

// Points inside button A (x 100 to 200, y 100 to 140) and inside button B (x 100 to 200, y 160 to
// 200), as HoverProbe draws them, and a point outside both.
const ImVec2 itemA(150, 120);
const ImVec2 itemB(150, 180);
const ImVec2 nowhere(900, 600);

// Two buttons, one under the other, and whether each counts as hovered with
// the flags.
struct HoverProbe {
    // Passed unchanged to IsItemHoveredEx for both buttons. a and b hold what the last draw found.
    ImGuiHoveredFlags flags = 0;
    bool a = false;
    bool b = false;

    // Places A at (100, 100) and B at (100, 160), both 100 by 40, so the points above fall inside
    // one button each.
    void draw(InterfaceHarness& ui)
    {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::Button("A", ImVec2(100, 40));
            a = ImGui::IsItemHoveredEx(flags);
            ImGui::SetCursorScreenPos(ImVec2(100, 160));
            ImGui::Button("B", ImVec2(100, 40));
            b = ImGui::IsItemHoveredEx(flags);
        });
    }
};

} // namespace

TEST_F(InterfaceTest, HoverDelaysCountOnTheProgramClock)
{
    struct Step {
        ImVec2 pointer;
        double wait;
        bool a;
        bool b;
    };
    struct Case {
        const char* name;
        ImGuiHoveredFlags flags;
        std::vector<Step> steps;
    };
    // Three pixels to the right, still inside A, so the pointer moves without leaving the item.
    // The tooltip case uses this to show that movement restarts the wait.
    const ImVec2 itemAMoved(itemA.x + 3, itemA.y);
    // With a delay per item, A is not hovered after 0.30 s but is after 0.45 s in all, and B then
    // needs its own 0.45 s. With the shared delay, B is hovered at once. In the tooltip case, 0.30
    // s after moving is too short and 0.50 s at rest is enough.
    const Case cases[] = {
        {"normal delay, counted anew for each item", ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_NoSharedDelay,
            {{itemA, 0, false, false}, {itemA, 0.30, false, false}, {itemA, 0.15, true, false}, {itemB, 0, false, false},
                {itemB, 0.45, false, true}}},
        {"normal delay, shared when moving straight on", ImGuiHoveredFlags_DelayNormal,
            {{itemA, 0, false, false}, {itemA, 0.30, false, false}, {itemA, 0.15, true, false}, {itemB, 0, false, true},
                // The wait after a frame counts for what that frame hovered:
                // the shared delay clears in the frame after the one that
                // left the items.
                {nowhere, 0.5, false, false}, {nowhere, 0.3, false, false}, {itemB, 0, false, false}}},
        {"short delay", ImGuiHoveredFlags_DelayShort, {{itemA, 0, false, false}, {itemA, 0.16, true, false}}},
        {"tooltip: the pointer must rest", ImGuiHoveredFlags_ForTooltip,
            {{itemA, 0, false, false}, {itemAMoved, 0.30, false, false}, {itemAMoved, 0.20, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoverProbe probe;
        probe.flags = c.flags;
        // Each case starts away from the items and draws twice, a second apart, so the window is
        // past its first frame and no hover or delay from the previous case carries over.
        ui.mouseMove(nowhere);
        probe.draw(ui);
        ui.advance(1.0);
        probe.draw(ui);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            // The wait runs after the move and before the draw, so the frame drawn sees the
            // pointer already resting there for that long.
            ui.mouseMove(step.pointer);
            ui.advance(step.wait);
            probe.draw(ui);
            EXPECT_EQ(probe.a, step.a);
            EXPECT_EQ(probe.b, step.b);
        }
    }
}

TEST_F(InterfaceTest, ItemTooltipAppearsAfterTheTooltipDelay)
{
    bool shown = false;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::Button("With tooltip", ImVec2(150, 40));
            shown = ImGui::BeginItemTooltip();
            if (shown) {
                ImGui::Text("Tip");
                ImGui::EndTooltip();
            }
        });
    };
    // A window takes the pointer from its second frame on.
    draw();
    // The first draw only created the window. The pointer now rests on the button, at (120, 110).
    ui.mouseMove(ImVec2(120, 110));
    draw();
    EXPECT_FALSE(shown);
    // About 0.1 s on the button is too short and about 0.2 s is enough. Each frame also adds the
    // harness's frameSeconds, so the times are not exact.
    ui.advance(0.1);
    draw();
    EXPECT_FALSE(shown);
    ui.advance(0.1);
    draw();
    EXPECT_TRUE(shown);
}

TEST_F(InterfaceTest, FrameTimeFollowsTheProgramClock)
{
    // After advance(2.5), the next frame's DeltaTime is the advance plus the harness's own
    // per-frame step, and GetTime moves by the same amount.
    ui.frame();
    double before = ImGui::GetTime();
    ui.advance(2.5);
    ui.frame();
    EXPECT_NEAR(ImGui::GetIO().DeltaTime, 2.5 + ui.frameSeconds, 1e-4);
    EXPECT_NEAR(ImGui::GetTime() - before, 2.5 + ui.frameSeconds, 1e-4);
    // A clock that stands still still gives Dear ImGui a frame time.
    ui.frameSeconds = 0.0;
    ui.frame();
    // With a zero step and no advance, the frame time stays positive but below a millisecond.
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    EXPECT_LT(ImGui::GetIO().DeltaTime, 1e-3f);
}

TEST_F(InterfaceTest, KeysWithoutANameAreReadByScancode)
{
    struct Case {
        SDL_Scancode key;
        int modifiers;
    };
    // Letters under different modifier combinations, two keypad keys, and G with no modifier.
    const Case cases[] = {
        {SDL_SCANCODE_S, ImGuiKeyModFlags_Ctrl},
        {SDL_SCANCODE_S, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt},
        {SDL_SCANCODE_Z, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift},
        {SDL_SCANCODE_R, ImGuiKeyModFlags_Ctrl},
        {SDL_SCANCODE_M, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift},
        {SDL_SCANCODE_KP_PLUS, ImGuiKeyModFlags_Ctrl},
        {SDL_SCANCODE_KP_MINUS, ImGuiKeyModFlags_Shift},
        {SDL_SCANCODE_G, 0},
    };
    // Every case key is watched, so each frame's lists also show that no other watched key is
    // reported.
    const SDL_Scancode watched[] = {SDL_SCANCODE_S, SDL_SCANCODE_Z, SDL_SCANCODE_R, SDL_SCANCODE_M, SDL_SCANCODE_KP_PLUS,
        SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_G};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        struct Seen {
            std::vector<SDL_Scancode> pressed;
            std::vector<SDL_Scancode> down;
            std::vector<SDL_Scancode> released;
            int modifiers = 0;
        };
        std::vector<Seen> frames;
        // pressKey runs the frame callback twice, so there are two frames. The first must see the
        // key pressed and down with the case's modifiers; the second must see it released with no
        // modifiers.
        ui.pressKey(c.key, c.modifiers, [&] {
            ui.frame([&] {
                Seen seen;
                for (SDL_Scancode key : watched) {
                    if (ImGui::IsScancodePressed(key, false))
                        seen.pressed.push_back(key);
                    if (ImGui::IsScancodeDown(key))
                        seen.down.push_back(key);
                    if (ImGui::IsScancodeReleased(key))
                        seen.released.push_back(key);
                }
                seen.modifiers = ImGui::GetIO().KeyMods;
                frames.push_back(seen);
            });
        });
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].pressed, std::vector<SDL_Scancode>{c.key});
        EXPECT_EQ(frames[0].down, std::vector<SDL_Scancode>{c.key});
        EXPECT_EQ(frames[0].modifiers, c.modifiers);
        EXPECT_TRUE(frames[1].down.empty());
        EXPECT_EQ(frames[1].released, std::vector<SDL_Scancode>{c.key});
        EXPECT_EQ(frames[1].modifiers, 0);
    }
}

// Letters are read where the keymap puts them, and a Latin letter that no key
// of the layout prints at the place a US keyboard has it. Each row switches
// to its layouts in turn, drawing a frame after each without a key pressed,
// then presses a place.
TEST_F(InterfaceTest, LettersAreReadByWhatTheLayoutPrints)
{
    struct Case {
        const char* name;
        std::vector<const KeyboardLayout*> layouts;
        SDL_Scancode place;
        std::vector<SDL_Keycode> pressed;
    };
    const Case cases[] = {
        {"US Y", {&usLayout}, SDL_SCANCODE_Y, {SDLK_y}},
        {"German Z", {&germanLayout}, SDL_SCANCODE_Y, {SDLK_z}},
        {"German Y", {&germanLayout}, SDL_SCANCODE_Z, {SDLK_y}},
        {"French Z", {&frenchLayout}, SDL_SCANCODE_W, {SDLK_z}},
        {"French W", {&frenchLayout}, SDL_SCANCODE_Z, {SDLK_w}},
        {"US Z", {&usLayout}, SDL_SCANCODE_Z, {SDLK_z}},
        {"Russian at S", {&russianLayout}, SDL_SCANCODE_S, {SDLK_s}},
        {"Russian at Y", {&russianLayout}, SDL_SCANCODE_Y, {SDLK_y}},
        {"Russian at Z", {&russianLayout}, SDL_SCANCODE_Z, {SDLK_z}},
        {"Greek at S", {&greekLayout}, SDL_SCANCODE_S, {SDLK_s}},
        {"Greek at W", {&greekLayout}, SDL_SCANCODE_W, {SDLK_w}},
        {"Greek at Z", {&greekLayout}, SDL_SCANCODE_Z, {SDLK_z}},
        {"German Z again", {&germanLayout}, SDL_SCANCODE_Y, {SDLK_z}},
        {"German, then Russian at Y", {&germanLayout, &russianLayout}, SDL_SCANCODE_Y, {SDLK_y}},
        {"German, then Russian at Z", {&germanLayout, &russianLayout}, SDL_SCANCODE_Z, {SDLK_z}},
        {"Russian, then German at Y", {&russianLayout, &germanLayout}, SDL_SCANCODE_Y, {SDLK_z}},
    };
    const SDL_Keycode watched[] = {SDLK_s, SDLK_w, SDLK_y, SDLK_z};
    // One frame; the watched letters pressed in it.
    auto frame = [&] {
        std::vector<SDL_Keycode> pressed;
        ui.frame([&] {
            for (SDL_Keycode code : watched)
                if (ImGui::IsKeycodePressed(code, false))
                    pressed.push_back(code);
        });
        return pressed;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layouts are switched in order, with a key-free frame after each, so only the last one
        // should decide. "Russian, then German at Y" reads z while "German, then Russian at Y"
        // reads y.
        for (const KeyboardLayout* layout : c.layouts) {
            ui.input().keymap().use(*layout);
            frame();
        }
        ui.keyDown(c.place);
        EXPECT_EQ(frame(), c.pressed);
        // A key held over a second frame must not be reported as pressed again.
        EXPECT_TRUE(frame().empty()) << "a held key is pressed once";
        ui.keyUp(c.place);
        // One frame after the release makes sure the next case starts with no key held.
        frame();
    }
}

TEST_F(InterfaceTest, HeldKeysRepeatOnTheProgramClock)
{
    // Every frame now moves the clock 0.1 s, so the five frames below fall 0, 0.1, 0.2, 0.3 and
    // 0.4 s into the hold.
    ui.frameSeconds = 0.1;
    std::vector<bool> pressed;
    ui.keyDown(SDL_SCANCODE_KP_PLUS);
    for (int i = 0; i < 5; ++i)
        ui.frame([&] { pressed.push_back(ImGui::IsScancodePressed(SDL_SCANCODE_KP_PLUS)); });
    ui.keyUp(SDL_SCANCODE_KP_PLUS);
    // A frame after the release leaves no key held for later tests.
    ui.frame();
    // Held 0, 0.1, 0.2, 0.3 and 0.4 seconds: the repeat starts after 0.25.
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(InterfaceTest, SeparatorTextLaysOutLabelAndLines)
{
    struct Case {
        const char* name;
        ImVec2 padding;
        float border;
        ImVec2 align;
        float height;
    };
    // The interface font is 18 pixels high.
    const Case cases[] = {
        {"style defaults", ImVec2(20, 3), 3.0f, ImVec2(0, 0.5f), 24.0f},
        {"border thicker than the text, label centred", ImVec2(10, 2), 30.0f, ImVec2(0.5f, 0.5f), 30.0f},
    };
    const ImU32 separator = IM_COL32(200, 100, 50, 255);
    const char* label = "Modifiers";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applyTestStyle();
        ImGui::GetStyle().Colors[ImGuiCol_Separator] = ImGui::ColorConvertU32ToFloat4(separator);
        ImGuiStyleAdditions& additions = ImGui::GetStyleAdditions();
        additions.SeparatorTextPadding = c.padding;
        additions.SeparatorTextBorderSize = c.border;
        additions.SeparatorTextAlign = c.align;
        ImRect item;
        ImVec2 after;
        float right = 0.0f;
        float labelWidth = 0.0f;
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::SeparatorText(label);
            item = lastItemRect();
            after = ImGui::GetCursorScreenPos();
            right = ImGui::GetCurrentWindow()->WorkRect.Max.x;
            labelWidth = ImGui::CalcTextSize(label).x;
        });
        ASSERT_EQ(ImGui::GetFontSize(), 18.0f);
        EXPECT_EQ(item.Min.x, 100.0f);
        EXPECT_EQ(item.Min.y, 100.0f);
        EXPECT_EQ(item.Max.x, right);
        EXPECT_EQ(item.GetHeight(), c.height);
        // The cursor is expected 6 pixels below the item's bottom edge.
        EXPECT_EQ(after.y, 100.0f + c.height + 6.0f);

        // room is the width between the side paddings. align.x 0 puts the label right after the
        // padding; in the first case labelX is 100 + 20 = 120. An align.x of 0.5 centres the label
        // in the room.
        float room = right - 100.0f - c.padding.x * 2.0f;
        float labelX = 100.0f + c.padding.x + (room - labelWidth) * c.align.x;
        // The line runs through the item's middle, rounded up: 100 + 24 × 0.5 gives 112 in the
        // first case, and 100 + 30 × 0.5 gives 115 in the second.
        float lineY = std::floor(100.0f + c.height * 0.5f + 0.99999f);
        const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
        std::vector<DrawnShape> lines = shapesOfColour(list, separator);
        ASSERT_EQ(lines.size(), 2u);
        // The left line runs from the item's left edge to 6 pixels before the label, and the right
        // line from 6 pixels after the label to the work rect's right edge.
        const float ends[2][2] = {{100.0f, labelX - 6.0f}, {labelX + labelWidth + 6.0f, right}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            // Dear ImGui draws lines through pixel centres, half a pixel on.
            EXPECT_NEAR(lines[i].bounds.Min.x, ends[i][0] + 0.5f, 0.01f);
            EXPECT_NEAR(lines[i].bounds.Max.x, ends[i][1] + 0.5f, 0.01f);
            EXPECT_NEAR(lines[i].bounds.GetCenter().y, lineY + 0.5f, 0.01f);
            // Anti-aliased edges add up to a pixel on each side.
            EXPECT_GE(lines[i].bounds.GetHeight(), c.border);
            EXPECT_LE(lines[i].bounds.GetHeight(), c.border + 2.01f);
        }
        float glyphsLeft = 1e9f;
        float glyphsTop = 1e9f;
        for (const DrawnShape& shape : drawnShapes(list)) {
            // Label glyphs are found as white shapes that use the font atlas texture. Their
            // leftmost and topmost edges place the label.
            if (shape.colour() == IM_COL32_WHITE && shape.texture == ImGui::GetIO().Fonts->TexID) {
                glyphsLeft = std::min(glyphsLeft, shape.bounds.Min.x);
                glyphsTop = std::min(glyphsTop, shape.bounds.Min.y);
            }
        }
        EXPECT_GE(glyphsLeft, labelX);
        EXPECT_LT(glyphsLeft, labelX + 4.0f);
        // The text's vertical offset is the spare height times align.y, rounded up. For the
        // defaults, (24 − 18) × 0.5 = 3, and for the second case (30 − 18) × 0.5 = 6.
        float baseline = std::floor((c.height - 18.0f) * c.align.y + 0.99999f);
        EXPECT_GE(glyphsTop, 100.0f + baseline);
    }
}

TEST_F(InterfaceTest, AllowOverlapLetsALaterItemTakeThePointer)
{
    // Each round draws the same two buttons, once with the earlier button marked for overlap and
    // once without.
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked);
        int underPressed = 0;
        int overPressed = 0;
        ImGuiID underId = 0;
        ImGuiID overId = 0;
        auto draw = [&] {
            ui.frameInWindow([&] {
                ImGui::SetCursorScreenPos(ImVec2(100, 100));
                if (marked)
                    ImGui::SetNextItemAllowOverlap();
                underPressed += ImGui::PlainButton("##under", ImVec2(200, 100)) ? 1 : 0;
                underId = GImGui->LastItemData.ID;
                ImGui::SetCursorScreenPos(ImVec2(150, 130));
                overPressed += ImGui::StyledButton("Over", ImVec2(60, 30)) ? 1 : 0;
                overId = GImGui->LastItemData.ID;
            });
        };
        // (170, 140) lies inside both buttons. Two draws let the window take the pointer before
        // the hovered ID is read.
        ui.mouseMove(ImVec2(170, 140));
        draw();
        draw();
        EXPECT_EQ(GImGui->HoveredId, marked ? overId : underId);
        // A click where the buttons overlap goes to the later button only when the earlier one was
        // marked, and otherwise to the earlier one.
        ui.click(ImVec2(170, 140), draw);
        EXPECT_EQ(overPressed, marked ? 1 : 0);
        EXPECT_EQ(underPressed, marked ? 0 : 1);
        // Outside the later item the earlier one answers as before.
        overPressed = underPressed = 0;
        // (120, 180) is inside the large button, which spans x 100 to 300 and y 100 to 200. It is
        // outside the small one, which spans x 150 to 210 and y 130 to 160.
        ui.click(ImVec2(120, 180), draw);
        EXPECT_EQ(overPressed, 0);
        EXPECT_EQ(underPressed, 1);
        ui.mouseMove(nowhere);
        draw();
    }
    // A mark nobody takes lapses with its frame.
    ui.frame([] { ImGui::SetNextItemAllowOverlap(); });
    bool taken = true;
    ui.frame([&] { taken = ImGui::TakeNextItemAllowOverlap(); });
    EXPECT_FALSE(taken);
}

TEST_F(InterfaceTest, ColourEditIdsBelongToTheirContext)
{
    // The main context gets IDs 11 and 12 before other contexts are made, so the end of the test
    // can show they were never overwritten.
    ImGuiContext* main = ImGui::GetCurrentContext();
    EXPECT_EQ(ImGui::GetColorEditCurrentID(), 0u);
    ImGui::SetColorEditCurrentID(11);
    ImGui::SetColorEditSavedID(12);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The new context shares the main context's font atlas. Two rounds cover a context created
        // after an earlier one was destroyed.
        ImGuiContext* other = ImGui::CreateContext(ImGui::GetIO().Fonts);
        ImGui::SetCurrentContext(other);
        // A fresh context starts without a colour edit, also where an
        // earlier context's memory is used again.
        EXPECT_EQ(ImGui::GetColorEditCurrentID(), 0u);
        EXPECT_EQ(ImGui::GetColorEditSavedID(), 0u);
        ImGui::SetColorEditCurrentID(21);
        ImGui::SetColorEditSavedID(22);
        ImGui::SetCurrentContext(main);
        ImGui::DestroyContext(other);
    }
    EXPECT_EQ(ImGui::GetColorEditCurrentID(), 11u);
    EXPECT_EQ(ImGui::GetColorEditSavedID(), 12u);
    // Clearing both IDs leaves the main context as later tests expect it, with no colour edit.
    ImGui::SetColorEditCurrentID(0);
    ImGui::SetColorEditSavedID(0);
}

TEST_F(InterfaceTest, TypedTextAndWheelReachTheWidgets)
{
    char buffer[32] = "";
    ImRect field;
    float scroll = 0.0f;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::SetNextItemWidth(300);
            ImGui::StyledInputText("##typed", buffer, sizeof(buffer));
            field = lastItemRect();
            ImGui::SetCursorScreenPos(ImVec2(100, 200));
            ImGui::StyledBeginChild("Scrolled", ImVec2(300, 100), true);
            for (int i = 0; i < 30; ++i)
                ImGui::Text("Line %d", i);
            scroll = ImGui::GetScrollY();
            ImGui::EndChild();
        });
    };
    draw();
    // The click focuses the field, so the typed text and the backspace that follows go into
    // buffer.
    ui.click(field.GetCenter(), draw);
    ui.typeText("Glow 2");
    draw();
    EXPECT_STREQ(buffer, "Glow 2");
    ui.pressKey(SDL_SCANCODE_BACKSPACE, 0, draw);
    EXPECT_STREQ(buffer, "Glow ");

    // (200, 250) lies inside the child, which spans x 100 to 400 and y 200 to 300, so the wheel
    // reaches it. Before the wheel, the scroll must still be zero.
    ui.mouseMove(ImVec2(200, 250));
    draw();
    EXPECT_EQ(scroll, 0.0f);
    // A negative wheel value scrolls the 30 lines down. Two frames are drawn before the scroll is
    // read.
    ui.mouseWheel(-1.0f);
    draw();
    draw();
    EXPECT_GT(scroll, 0.0f);
}
