/*
 * Tests for the parameter widgets drawn by drawParameter. They cover hiding flags, the brighter
 * look of values that differ from their default, favourite shades, id scopes, clamping, linked
 * pairs, text fields, colour bars, switch icons, enumeration rows and the context menu with its
 * tooltip. The fixture's draw opens one frame and stores each parameter's last item rectangle in
 * rects. drawAll does the same inside a frame the caller has already opened. Simulated input
 * through ui aims at rectangles from the previous frame, and the lambda passed to click, drag or
 * pressKey draws the frames in which ImGui reacts. A few pure helpers such as textFieldContents
 * and enumButtonWidth are checked directly, without a frame.
 */
#include "WidgetTestSupport.h"

#include "gpu/TextureVK.h"
#include "interface/EnumerationControls.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterContextMenu.h"
#include "interface/ParameterHighlight.h"
#include "interface/ParameterWidget.h"
#include "interface/ValueControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace widgettest;

namespace {

ImVec4 shadeOf(const Color& colour, FavoriteShade shade)
{
    // Light and Medium pick their shade; every other value falls through to the dark shade. The
    // result is an ImVec4 so it can be compared with style colours.
    Color c = shade == FavoriteShade::Light ? colour.lightShade()
        : shade == FavoriteShade::Medium    ? colour.mediumShade()
                                            : colour.darkShade();
    return ImVec4(c.red, c.green, c.blue, c.alpha);
}

ImVec4 favoriteShadeNow(FavoriteShade shade)
{
    // The favourite colour is read at call time, so the expectation follows any change the test
    // has just made to it.
    return shadeOf(guiParameterManager->favoriteColor->value, shade);
}

ImTextureID idOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture ? texture->getImGuiTextureId() : nullptr;
}

// The id of a widget part inside the parameter's scope.
ImGuiID idInScope(int parameterId, const std::vector<const char*>& path)
{
    // The function rebuilds a widget id the way the widget nests it. The parameter id is pushed
    // first, then every path element but the last, and the last element is hashed with GetID. For
    // example, {"##saturation", "Saturation"} gives GetID("Saturation") under PushID(id) and
    // PushID("##saturation"). It needs a current window, so it must run inside a frame. An empty
    // path returns 0.
    ImGui::PushID(parameterId);
    ImGuiID id = 0;
    int pushed = 0;
    for (auto it = path.begin(); it != path.end(); ++it) {
        if (std::next(it) == path.end()) {
            id = ImGui::GetID(*it);
        } else {
            ImGui::PushID(*it);
            ++pushed;
        }
    }
    // Popping every pushed id restores the window's id stack, so widgets drawn after it in the
    // same frame keep their ids.
    for (int i = 0; i < pushed; ++i)
        ImGui::PopID();
    ImGui::PopID();
    return id;
}

} // namespace

class ParameterWidgetTest : public WidgetTest {
protected:
    // Draws the parameters one under the other; rects[i] is the last item of
    // parameter i.
    void draw(std::vector<ParameterVariant> parameters, bool showLabel = true, int drawFlags = 0)
    {
        frame([&] { drawAll(parameters, showLabel, drawFlags); });
    }

    void drawAll(const std::vector<ParameterVariant>& parameters, bool showLabel = true, int drawFlags = 0)
    {
        // rects is cleared on each call, so rects[i] always belongs to parameter i of the latest
        // draw and never to an earlier one.
        rects.clear();
        for (const ParameterVariant& parameter : parameters) {
            drawParameter(parameter, showLabel, drawFlags);
            rects.push_back(uitest::lastItemRect());
        }
    }

    std::vector<ImRect> rects;
};

TEST_F(ParameterWidgetTest, HiddenFlagsLeaveNoItemAndNoIdScope)
{
    // Each flag combination must leave no trace at all, including Hidden together with NoRender.
    for (int flags : {ParameterFlags::Hidden, ParameterFlags::Internal, ParameterFlags::Hidden | ParameterFlags::NoRender}) {
        SCOPED_TRACE(flags);
        auto parameter = makeParameter<int>("Hidden Slider", 5, 0, 10, flags);
        parameter->setDescription("Never shown.");
        ImVec2 cursorBefore;
        ImVec2 cursorAfter;
        ImGuiID lastBefore = 0;
        ImGuiID lastAfter = 0;
        int idDepthBefore = 0;
        int idDepthAfter = 0;
        int verticesBefore = 0;
        int verticesAfter = 0;
        // The body records the cursor, the last item id, the id stack depth and the vertex count
        // on both sides of the call. If all four are equal, the widget added no item, pushed no id
        // scope and drew nothing.
        auto body = [&] {
            ImGui::Button("Before");
            ImGuiWindow* window = ImGui::GetCurrentWindow();
            cursorBefore = window->DC.CursorPos;
            lastBefore = GImGui->LastItemData.ID;
            idDepthBefore = window->IDStack.Size;
            verticesBefore = window->DrawList->VtxBuffer.Size;
            drawParameter(parameter, true, 0);
            cursorAfter = window->DC.CursorPos;
            lastAfter = GImGui->LastItemData.ID;
            idDepthAfter = window->IDStack.Size;
            verticesAfter = window->DrawList->VtxBuffer.Size;
        };
        frame(body);
        // Hovered for long enough that a tooltip would show.
        ui.mouseMove(ImVec2(cursorBefore.x + 20.0f, cursorBefore.y + 10.0f));
        // The second frame registers the hover, and the one-second advance lets any tooltip appear
        // in the third, logged frame, where the name would then show up.
        frame(body);
        ui.advance(1.0);
        std::string shown;
        frame([&] { shown = loggedText(body); });
        EXPECT_EQ(cursorAfter.x, cursorBefore.x);
        EXPECT_EQ(cursorAfter.y, cursorBefore.y);
        EXPECT_EQ(lastAfter, lastBefore);
        EXPECT_EQ(idDepthAfter, idDepthBefore);
        EXPECT_EQ(verticesAfter, verticesBefore);
        EXPECT_EQ(shown.find("Hidden Slider"), std::string::npos);
    }
}

// A value that differs from its default brightens the frames and buttons in
// the very frame it is drawn; a NaN counts as differing and draws.
TEST_F(ParameterWidgetTest, ValueThatDiffersDrawsBrighter)
{
    struct Case {
        const char* name;
        ParameterVariant atDefault;
        ParameterVariant changed;
        ImVec4 fill;
    };
    // NaN compares unequal to everything, including the default 0.5, so the float counts as
    // changed.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto changedFloat = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
    changedFloat->value = nan;
    auto changedInt = makeParameter<int>("Ghost Count", 3, 0, 10);
    changedInt->value = 7;
    auto changedText = makeParameter<std::string>("Ghost Name", std::string("Ring"));
    changedText->value = "Halo";
    auto changedSwitch = makeParameter<bool>("Invert Gradient", false);
    changedSwitch->value = true;
    auto changedEnum = makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror);
    changedEnum->value = MirrorY;
    // Frame-style widgets (slider, text) use frameBg, while the switch and the enumeration buttons
    // use the button colour; the brightened form of each marks a change.
    const Case cases[] = {
        {"int", makeParameter<int>("Ghost Count", 3, 0, 10), changedInt, frameBg},
        {"NaN float", makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f), changedFloat, frameBg},
        {"text", makeParameter<std::string>("Ghost Name", std::string("Ring")), changedText, frameBg},
        {"switch", makeParameter<bool>("Invert Gradient", false), changedSwitch, button},
        {"enum buttons", makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror),
            changedEnum, button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw({c.atDefault});
        EXPECT_TRUE(drewStyledFrame(c.fill));
        EXPECT_FALSE(drewStyledFrame(brightened(c.fill)));
        std::string shown;
        // The changed parameter is drawn in a logged frame so the NaN case can also check that
        // "nan" is printed.
        frame([&] { shown = loggedText([&] { drawAll({c.changed}); }); });
        EXPECT_FALSE(drewStyledFrame(c.fill));
        EXPECT_TRUE(drewStyledFrame(brightened(c.fill)));
        if (std::string(c.name) == "NaN float") {
            EXPECT_NE(shown.find("nan"), std::string::npos);
        }
    }
}

// The look is decided before the control: a control that puts the value
// back keeps the bright look in that frame; the next frame is plain.
TEST_F(ParameterWidgetTest, ChangeBackIsPlainFromTheNextFrame)
{
    auto parameter = makeParameter<bool>("Invert Gradient", false);
    // The switch starts at true, away from its false default, so it is drawn bright from the first
    // frame.
    parameter->setValue(true);
    draw({parameter});
    ImVec2 box = rects[0].GetCenter();
    ui.mouseMove(box);
    draw({parameter});
    ui.mouseDown();
    draw({parameter});
    ui.mouseUp();
    // This frame turns the value back to false, but its look was already chosen while the value
    // still differed, so the hovered colour is still brightened.
    draw({parameter});
    EXPECT_FALSE(parameter->value);
    EXPECT_TRUE(drewStyledFrame(brightened(buttonHovered))) << "the frame of the click";
    // Only in the next frame does the value match its default, and the hovered colour is plain
    // again.
    draw({parameter});
    EXPECT_TRUE(drewStyledFrame(buttonHovered));
    EXPECT_FALSE(drewStyledFrame(brightened(buttonHovered)));
}

// "Favorite Color" is read at every push: a change between two widgets of
// one frame shows on the second.
TEST_F(ParameterWidgetTest, FavoriteShadesFollowFavoriteColorWithinAFrame)
{
    auto first = makeParameter<int>("Ghost Count", 3, 0, 10);
    auto second = makeParameter<int>("Ghost Seed", 3, 0, 10);
    first->setFavorite(true);
    second->setFavorite(true);
    const Color before = guiParameterManager->favoriteColor->value;
    const Color after(0.1f, 0.8f, 0.3f, 1.0f);
    // Both parameters are favourites, and the favourite colour is swapped between the two draws
    // within one frame.
    frame([&] {
        guiParameterManager->favoriteColor->value = before;
        drawParameter(first, true, 0);
        guiParameterManager->favoriteColor->value = after;
        drawParameter(second, true, 0);
    });
    // Each light shade appears exactly once, which shows the second widget read the new colour
    // instead of one cached at the start of the frame.
    EXPECT_EQ(boundsOfColour(styledFrameMark(shadeOf(before, FavoriteShade::Light))).size(), 1u);
    EXPECT_EQ(boundsOfColour(styledFrameMark(shadeOf(after, FavoriteShade::Light))).size(), 1u);
    EXPECT_FALSE(drewStyledFrame(sliderGrab));
}

// Where the favourite and the changed look set the same colour, the
// favourite shade shows.
TEST_F(ParameterWidgetTest, FavoriteShadeWinsOverTheChangedLook)
{
    struct Case {
        const char* name;
        ParameterVariant parameter;
        ImVec4 fill;
        FavoriteShade shade;
        bool styled;
    };
    auto text = makeParameter<std::string>("Ghost Name", std::string("Ring"));
    text->value = "Halo";
    auto toggle = makeParameter<bool>("Invert Gradient", false);
    toggle->value = true;
    auto combo = makeParameter<OutputSelection>("Output Selection", OutputComposite);
    combo->value = OutputGlow;
    // styled marks cases drawn as a styled frame. The combo box arrow is not one, so it is checked
    // through the raw bounds of its colour.
    const Case cases[] = {
        {"text field", text, frameBg, FavoriteShade::Dark, true},
        {"switch", toggle, button, FavoriteShade::Dark, true},
        {"combo box arrow", combo, button, FavoriteShade::Light, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // std::visit calls setFavorite through whichever parameter pointer the variant holds.
        std::visit([](auto& held) { held->setFavorite(true); }, c.parameter);
        draw({c.parameter});
        ImU32 favorite = packed(favoriteShadeNow(c.shade));
        if (c.styled) {
            EXPECT_TRUE(drewStyledFrame(favoriteShadeNow(c.shade)));
            EXPECT_FALSE(drewStyledFrame(brightened(c.fill)));
        } else {
            EXPECT_FALSE(boundsOfColour(favorite).empty());
            EXPECT_TRUE(boundsOfColour(packed(brightened(c.fill))).empty());
        }
    }
}

// Each parameter sits in the scope of its own id: the same name twice in a
// window is two independent sliders.
TEST_F(ParameterWidgetTest, SameNamesDoNotShareWidgetState)
{
    auto left = makeParameter<int>("Ghost Size", 50, 0, 100);
    // Both parameters are named "Ghost Size" and differ only in their ids.
    auto right = makeParameter<int>("Ghost Size", 50, 0, 100);
    draw({left, right});
    ImRect first = rects[0];
    // A drag to 10 pixels from the left end of a 0–100 slider moves the left value below 10 and
    // must not touch the right one.
    drag(first.GetCenter(), ImVec2(first.Min.x + 10.0f, first.GetCenter().y), [&] { drawAll({left, right}); });
    EXPECT_LT(left->value, 10);
    EXPECT_EQ(right->value, 50);
    // The frames of one drag merge into a single undo record, owned by the left parameter.
    ASSERT_EQ(undoStack.size(), 1u) << "one drag, one merged record";
    EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(left));
}

// Dragged past its end or typed out of range, a number is stored clamped.
TEST_F(ParameterWidgetTest, NumbersAreStoredClamped)
{
    auto parameter = makeParameter<int>("Ghost Count", 5, 0, 20);
    draw({parameter});
    ImRect slider = rects[0];
    // A Ctrl-click turns an ImGui slider into a text field, where "-50" is typed and committed
    // with Return.
    ui.setModifiers(ImGuiKeyModFlags_Ctrl);
    ui.click(slider.GetCenter(), [&] { draw({parameter}); });
    ui.setModifiers(0);
    ui.typeText("-50");
    draw({parameter});
    ui.pressKey(SDL_SCANCODE_RETURN, 0, [&] { draw({parameter}); });
    // -50 is below the minimum of 0, so 0 is stored.
    EXPECT_EQ(parameter->value, 0);

    // A drag 300 pixels past the right end stores the maximum, 20.
    drag(slider.GetCenter(), ImVec2(slider.Max.x + 300.0f, slider.GetCenter().y), [&] { drawAll({parameter}); });
    EXPECT_EQ(parameter->value, 20);
}

class LinkedPairTest : public ParameterWidgetTest {
protected:
    void SetUp() override
    {
        ParameterWidgetTest::SetUp();
        pair = makeParameter<LinkedPair<int>>("Project Resolution", LinkedPair<int>(1920, 1080),
            LinkedPair<int>(64, 64), LinkedPair<int>(4096, 4096));
    }

    void drawPair() { draw({pair}); }

    // The parts of the row from the cover's rectangle and the width formula.
    ImRect firstSlider() const { return ImRect(rects[0].Min, ImVec2(rects[0].Min.x + sliderWidth(), rects[0].Max.y)); }
    ImRect secondSlider() const
    {
        float x = rects[0].Min.x + sliderWidth() + ImGui::GetStyle().ItemSpacing.x;
        return ImRect(ImVec2(x, rects[0].Min.y), ImVec2(x + sliderWidth(), rects[0].Max.y));
    }
    ImVec2 toggleCentre() const
    {
        // The toggle is a square one frame height wide, one spacing after the second slider; its
        // centre is half a frame height in.
        float x = secondSlider().Max.x + ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight() * 0.5f;
        return ImVec2(x, rects[0].GetCenter().y);
    }
    static float sliderWidth()
    {
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // Two item spacings and a toggle as wide as the frame height are taken from itemWidth. The
        // rest is truncated to an int and halved with integer division: for instance 300 − 2 × 8 −
        // 19 = 265 gives 132.
        return static_cast<float>(static_cast<int>(itemWidth - 2.0f * spacing - ImGui::GetFrameHeight()) / 2);
    }

    void typeInto(const ImRect& slider, const char* text)
    {
        // The Ctrl-click opens the slider as a text field. Typing and Return each get their own
        // frame so that ImGui sees the text before the commit.
        ui.setModifiers(ImGuiKeyModFlags_Ctrl);
        ui.click(slider.GetCenter(), [&] { drawPair(); });
        ui.setModifiers(0);
        ui.typeText(text);
        drawPair();
        ui.pressKey(SDL_SCANCODE_RETURN, 0, [&] { drawPair(); });
    }

    ParameterPtr<LinkedPair<int>> pair;
};

// Linking copies the first value into the second; while linked an edit of
// the first is copied and the second cannot be edited; unlinking keeps both.
TEST_F(LinkedPairTest, LinkingKeepsTheSecondValueEqual)
{
    drawPair();
    // Two sliders, the toggle with its label, and the spacing after it.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The cover spans both sliders and three spacings, the toggle, the inner spacing and the label
    // text.
    EXPECT_FLOAT_EQ(rects[0].GetWidth(), 2.0f * sliderWidth() + 3.0f * spacing + ImGui::GetFrameHeight()
        + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("Project Resolution").x);

    ui.click(toggleCentre(), [&] { drawPair(); });
    // Linking copies the first value, 1920, into the second.
    EXPECT_EQ(pair->value, LinkedPair<int>(1920, 1920, true));

    const ImRect first = firstSlider();
    // The drag ends 40 pixels left of the first slider, which clamps to the minimum of 64, and the
    // linked second value follows.
    drag(first.GetCenter(), ImVec2(first.Min.x - 40.0f, first.GetCenter().y), [&] { drawAll({pair}); });
    EXPECT_EQ(pair->value, LinkedPair<int>(64, 64, true)) << "a drag of the first carries the second along";

    typeInto(firstSlider(), "2048");
    EXPECT_EQ(pair->value, LinkedPair<int>(2048, 2048, true));

    // A typed value in the second slider is ignored while the pair is linked.
    typeInto(secondSlider(), "100");
    EXPECT_EQ(pair->value, LinkedPair<int>(2048, 2048, true)) << "the second slider is disabled while linked";

    ui.click(toggleCentre(), [&] { drawPair(); });
    // Unlinking keeps both values at 2048.
    EXPECT_EQ(pair->value, LinkedPair<int>(2048, 2048, false));
}

// Int pairs show at least two digits.
TEST_F(LinkedPairTest, IntPairsShowTwoDigits)
{
    // The values 5 and 7 are below 10, so they must come out padded to "05" and "07".
    auto small = makeParameter<LinkedPair<int>>("Ghost Grid", LinkedPair<int>(5, 7), LinkedPair<int>(0, 0),
        LinkedPair<int>(10, 10));
    std::string shown;
    frame([&] { shown = loggedText([&] { drawParameter(small, true, 0); }); });
    EXPECT_NE(shown.find("{ 05 }"), std::string::npos) << shown;
    EXPECT_NE(shown.find("{ 07 }"), std::string::npos) << shown;
}

// The invisible cover makes the whole row answer the right button: the
// label of a pair, the gap between its sliders, the label of a button row.
TEST_F(ParameterWidgetTest, RightClickAnywhereOnARowOpensTheMenu)
{
    auto pair = makeParameter<LinkedPair<float>>("Flaremap Position", LinkedPair<float>(0.5f, 0.5f),
        LinkedPair<float>(0.0f, 0.0f), LinkedPair<float>(1.0f, 1.0f));
    auto mirror = makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror);
    draw({pair, mirror});
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float sliderWidth =
        static_cast<float>(static_cast<int>(itemWidth - 2.0f * spacing - ImGui::GetFrameHeight()) / 2);
    struct Case {
        const char* name;
        int parameterId;
        ImVec2 where;
    };
    const Case cases[] = {
        {"pair label", pair->id, ImVec2(rects[0].Max.x - 10.0f, rects[0].GetCenter().y)},
        {"between the pair's sliders", pair->id, ImVec2(rects[0].Min.x + sliderWidth + spacing * 0.5f, rects[0].GetCenter().y)},
        {"enum row label", mirror->id, ImVec2(rects[1].Max.x - 10.0f, rects[1].GetCenter().y)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A right click on each point must open the context menu of the parameter that owns the
        // row.
        ui.click(c.where, [&] { draw({pair, mirror}); }, ImGuiMouseButton_Right);
        bool open = false;
        frame([&] {
            drawAll({pair, mirror});
            open = contextMenuOpen(c.parameterId);
        });
        EXPECT_TRUE(open);
        // A left click at a point away from both rows closes the menu, so each case starts with
        // none open.
        ui.click(ImVec2(1000.0f, 700.0f), [&] { draw({pair, mirror}); });
    }
}

TEST_F(ParameterWidgetTest, TextFieldStoresUntitledForAnEmptyText)
{
    auto name = makeParameter<std::string>("Ghost Name", std::string("Ring"));
    draw({name});
    ui.click(rects[0].GetCenter(), [&] { draw({name}); });
    // Ctrl+A selects the whole text and Backspace deletes it, leaving the field empty.
    ui.pressKey(SDL_SCANCODE_A, ImGuiKeyModFlags_Ctrl, [&] { draw({name}); });
    ui.pressKey(SDL_SCANCODE_BACKSPACE, 0, [&] { draw({name}); });
    // An empty text is stored as "Untitled", in one undo record.
    EXPECT_EQ(name->value, "Untitled");
    EXPECT_EQ(undoStack.size(), 1u);
}

TEST_F(ParameterWidgetTest, ReadOnlyTextCannotBeChanged)
{
    auto gpu = makeParameter<std::string>("Preferred GPU", std::string("llvmpipe"), ParameterFlags::ReadOnlyText);
    draw({gpu});
    ui.click(rects[0].GetCenter(), [&] { draw({gpu}); });
    ui.typeText("x");
    draw({gpu});
    // Neither typing nor Backspace may change a ReadOnlyText field, and no record is stored.
    ui.pressKey(SDL_SCANCODE_BACKSPACE, 0, [&] { draw({gpu}); });
    EXPECT_EQ(gpu->value, "llvmpipe");
    EXPECT_TRUE(undoStack.empty());
}

// A stored text longer than the field is shown cut and stays stored whole
// until edited; nothing is ever written past the field.
TEST_F(ParameterWidgetTest, LongTextIsShownCutAndStoredUntilEdited)
{
    const std::string stored(300, 'a');
    auto name = makeParameter<std::string>("Ghost Name", std::string("Ring"));
    name->value = stored;
    draw({name});
    ui.click(ImVec2(rects[0].Min.x + 20.0f, rects[0].GetCenter().y), [&] { draw({name}); });
    ImGuiInputTextState* state = ImGui::GetInputTextState(GImGui->ActiveId);
    ASSERT_NE(state, nullptr);
    // The field holds at most textParameterBufferSize − 1 bytes, one byte short of the buffer for
    // the terminator, so the 300-byte text is cut.
    EXPECT_EQ(state->CurLenA, static_cast<int>(textParameterBufferSize - 1));
    // Opening the field does not write the cut text back.
    EXPECT_EQ(name->value, stored);

    ui.pressKey(SDL_SCANCODE_END, 0, [&] { draw({name}); });
    ui.typeText("bbbb");
    draw({name});
    // The buffer is already full, so the typed "bbbb" is dropped and nothing changes.
    EXPECT_EQ(name->value, stored) << "a full field takes no more text";
    ui.pressKey(SDL_SCANCODE_BACKSPACE, 0, [&] { draw({name}); });
    // The edit stores the field's contents, one byte shorter after Backspace, and the rest of the
    // long text is lost.
    EXPECT_EQ(name->value, std::string(textParameterBufferSize - 2, 'a'));
}

TEST(TextFieldContents, CutsAtACharacterStart)
{
    struct Case {
        std::string text;
        size_t length;
    };
    // The two bytes form a single UTF-8 character, so a cut between them would leave half a
    // character.
    const std::string e = "\xc3\xa9"; // two bytes
    const Case cases[] = {
        {"Ring", 4},
        {std::string(255, 'a'), 255},
        {std::string(300, 'a'), 255},
        {std::string(254, 'a') + e, 254},
        {std::string(253, 'a') + e + "b", 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textFieldContents(c.text).size(), c.length);
}

// Flag 1 gives the hue bar alone over the whole width; otherwise saturation
// on the left and hue on the right. Alpha is never changed.
TEST_F(ParameterWidgetTest, ColorBarsByFlagKeepAlpha)
{
    struct Case {
        const char* name;
        int flags;
        std::vector<const char*> leftBar;
    };
    // leftBar is the id path of the item under a point 20% across the row: the hue bar in the
    // "Ghost Color" scope, or the "Saturation" bar in the "##saturation" scope.
    const Case cases[] = {
        {"hue alone", ParameterFlags::HueOnly, {"Ghost Color", "hue"}},
        {"saturation and hue", 0, {"##saturation", "Saturation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto colour = makeParameter<Color>("Ghost Color", Color(0.8f, 0.2f, 0.2f, 0.3f), c.flags);
        draw({colour});
        ImVec2 left(rects[0].Min.x + itemWidth * 0.2f, rects[0].GetCenter().y);
        ui.mouseMove(left);
        ImGuiID hovered = 0;
        ImGuiID expected = 0;
        frame([&] {
            drawAll({colour});
            // The expected id is computed inside a frame because GetID needs the current window.
            expected = idInScope(colour->id, c.leftBar);
        });
        frame([&] {
            drawAll({colour});
            // HoveredId is read in the frame after the one that rebuilt the ids, once the mouse
            // has settled on the item.
            hovered = GImGui->HoveredId;
        });
        EXPECT_EQ(hovered, expected);
        drag(left, ImVec2(left.x + 30.0f, left.y), [&] { drawAll({colour}); });
        // A drag of 30 pixels must change the colour while leaving alpha at exactly 0.3.
        EXPECT_FALSE(colour->value == Color(0.8f, 0.2f, 0.2f, 0.3f));
        EXPECT_EQ(colour->value.alpha, 0.3f);
    }
}

TEST_F(ParameterWidgetTest, SwitchIconsFollowTheName)
{
    const InterfaceElements& icons = getInterfaceElements();
    struct Case {
        const char* name;
        std::shared_ptr<TextureVK> on;
        std::shared_ptr<TextureVK> off;
    };
    const Case cases[] = {
        {"High Bit Depth", icons.depth32Icon, icons.depth16Icon},
        {"Ghost Visibility", icons.visibleIcon, icons.hiddenIcon},
        {"Override Lens Dirt Defocus", icons.overrideOnIcon, icons.overrideOffIcon},
        {"Invert Gradient", icons.checkOnIcon, icons.checkOffIcon},
        {"high bit depth", icons.checkOnIcon, icons.checkOffIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TextureVK> on;
        std::shared_ptr<TextureVK> off;
        boolParameterIcons(c.name, on, off);
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(off, c.off);
    }
    auto depth = makeParameter<bool>("High Bit Depth", false);
    // The drawn switch shows only the icon that matches its current value.
    for (bool value : {true, false}) {
        depth->value = value;
        draw({depth});
        std::vector<ImTextureID> images = imagesDrawn();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0], idOf(value ? icons.depth32Icon : icons.depth16Icon));
    }
}

// Fewer than five names give buttons, five or more a combo box, unless the
// flags choose; the cover of a button row spans the label and the row.
TEST_F(ParameterWidgetTest, EnumerationsChooseButtonsOrComboBox)
{
    struct Case {
        const char* name;
        ParameterVariant parameter;
        int drawFlags;
        bool buttons;
    };
    const Case cases[] = {
        {"four names", makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror), 0, true},
        {"four precisions", makeParameter<PrecisionType>("Glow Precision", Full), 0, true},
        {"nine names", makeParameter<DispersionType>("Ghost Dispersion Type", Radial), 0, false},
        {"eleven names", makeParameter<OutputSelection>("Output Selection", OutputComposite), 0, false},
        {"two names as combo", makeParameter<MultiGhostMirrorAxis>("Multi Ghost Mirror Axis", MirrorAxisCenter), ParameterDrawFlags_Combo, false},
        {"eleven names as buttons", makeParameter<OutputSelection>("Output Selection", OutputComposite), ParameterDrawFlags_Buttons, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = getParameterName(c.parameter);
        const int id = getParameterId(c.parameter);
        for (bool showLabel : {true, false}) {
            ImGuiID last = 0;
            ImGuiID cover = 0;
            frame([&] {
                drawParameter(c.parameter, showLabel, c.drawFlags);
                last = GImGui->LastItemData.ID;
                rects = {uitest::lastItemRect()};
                // A button row ends with the cover item "##EnumButton", nested in the name scope
                // inside the parameter id. A last item equal to it shows that buttons were drawn.
                cover = idInScope(id, {name.c_str(), "##EnumButton"});
            });
            EXPECT_EQ(last == cover, c.buttons);
            if (c.buttons) {
                float label = showLabel ? ImGui::CalcTextSize(name.c_str()).x : 0.0f;
                // The cover spans the label, if shown, plus one spacing and the full item width.
                EXPECT_FLOAT_EQ(rects[0].GetWidth(), label + itemWidth + ImGui::GetStyle().ItemSpacing.x);
            }
        }
    }
}

TEST(EnumButtonWidth, FillsTheRowWithItsSpacings)
{
    struct Case {
        float row;
        int names;
        float spacing;
        float width;
    };
    // (W / n) * W / (W + (n - 1) * spacing)
    const Case cases[] = {{300.0f, 1, 6.0f, 300.0f}, {300.0f, 2, 6.0f, 150.0f * 300.0f / 306.0f},
        {360.0f, 4, 6.0f, 90.0f * 360.0f / 378.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(enumButtonWidth(c.row, c.names, c.spacing), c.width);
}

// A click on another button stores it as one record; a second click on the
// selected button stores nothing. A value outside the names marks nothing.
TEST_F(ParameterWidgetTest, EnumButtonsStoreOnlyANewValue)
{
    auto mirror = makeParameter<GhostMirrorMode>("Ghost Mirror Mode", NoMirror);
    draw({mirror});
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float width = enumButtonWidth(itemWidth, 4, spacing);
    auto buttonCentre = [&](int i) {
        // Button i starts i × (width + spacing) from the row's left edge; this points at its
        // middle.
        return ImVec2(rects[0].Min.x + static_cast<float>(i) * (width + spacing) + width * 0.5f, rects[0].GetCenter().y);
    };
    ui.click(buttonCentre(2), [&] { draw({mirror}); });
    EXPECT_EQ(mirror->value, MirrorY);
    EXPECT_EQ(undoStack.size(), 1u);
    // The second click lands on the button already selected, so the value stays MirrorY and no new
    // record is stored.
    ui.click(buttonCentre(2), [&] { draw({mirror}); });
    EXPECT_EQ(mirror->value, MirrorY);
    EXPECT_EQ(undoStack.size(), 1u);

    // With the mouse moved off the row, the bright hovered colour can only come from the selected
    // button.
    ui.mouseMove(ImVec2(1000.0f, 700.0f));
    draw({mirror});
    EXPECT_TRUE(drewStyledFrame(brightened(buttonHovered))) << "the selected look";
    // 7 and 42 match no name, so no button is marked, and drawing leaves the value unchanged.
    mirror->value = static_cast<GhostMirrorMode>(7);
    auto output = makeParameter<OutputSelection>("Output Selection", OutputComposite);
    output->value = static_cast<OutputSelection>(42);
    draw({mirror, output});
    EXPECT_FALSE(drewStyledFrame(brightened(buttonHovered)));
    EXPECT_EQ(mirror->value, static_cast<GhostMirrorMode>(7));
    EXPECT_EQ(output->value, static_cast<OutputSelection>(42));
}

class ContextMenuTest : public ParameterWidgetTest {
protected:
    void SetUp() override
    {
        ParameterWidgetTest::SetUp();
        parameter = makeParameter<int>("Ghost Count", 3, 0, 10);
        parameter->setDescription("How many ghosts the multi ghost draws.");
        // The value 7 differs from the default 3, so reset has something to do. The record pushed
        // by setValue is cleared so that the counts start at zero.
        parameter->setValue(7);
        undoStack.clear();
    }

    void drawIt() { draw({parameter}); }

    void openMenu()
    {
        drawIt();
        ui.click(rects[0].GetCenter(), [&] { drawIt(); }, ImGuiMouseButton_Right);
        // The extra frame lets the popup window appear in OpenPopupStack.
        drawIt();
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        const float side = ImGui::GetFrameHeight();
        const ImVec2 first(popup->Pos.x + popup->WindowPadding.x, popup->Pos.y + popup->WindowPadding.y);
        // Reset and favourite are taken as the first two squares, one frame height each, at the
        // popup's padded top-left corner.
        resetButton = ImVec2(first.x + side * 0.5f, first.y + side * 0.5f);
        heartButton = ImVec2(resetButton.x + side + ImGui::GetStyle().ItemSpacing.x, resetButton.y);
    }

    bool menuOpen()
    {
        bool open = false;
        frame([&] {
            drawAll({parameter});
            open = contextMenuOpen(parameter->id);
        });
        return open;
    }

    // The number the developer's button of the menu shows, -1 for none.
    int ownerCount()
    {
        // The menu fits itself to a new button in the frame after it.
        drawIt();
        drawIt();
        // Without an open popup, glyphsIn gets null. An empty result means no count is shown and
        // gives -1; otherwise the glyphs are parsed as the number.
        std::string shown = glyphsIn(GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window);
        return shown.empty() ? -1 : std::stoi(shown);
    }

    ParameterPtr<int> parameter;
    ImVec2 resetButton;
    ImVec2 heartButton;
};

// Reset and favourite go through the recorded setters, can be undone, and
// leave the menu open.
TEST_F(ContextMenuTest, ResetAndFavoriteAreUndoableRecords)
{
    openMenu();
    ui.click(resetButton, [&] { drawIt(); });
    EXPECT_EQ(parameter->value, 3);
    // The reset goes back to 3 through a recorded setter, giving one record.
    EXPECT_EQ(undoStack.size(), 1u);
    EXPECT_TRUE(menuOpen());

    ui.click(heartButton, [&] { drawIt(); });
    EXPECT_TRUE(parameter->favorited);
    EXPECT_EQ(undoStack.size(), 2u);
    // The favourite is also added to favoriteParameters.
    EXPECT_NE(std::find(favoriteParameters.begin(), favoriteParameters.end(), ParameterVariant(parameter)),
        favoriteParameters.end());
    EXPECT_TRUE(menuOpen());

    ui.click(resetButton, [&] { drawIt(); });
    EXPECT_EQ(undoStack.size(), 2u) << "a reset at the default stores nothing";

    // The undos run newest first: the favourite goes off, then the value goes back to 7.
    undo();
    EXPECT_FALSE(parameter->favorited);
    undo();
    EXPECT_EQ(parameter->value, 7);
}

TEST_F(ContextMenuTest, OwnerCountShowsForDevelopersAndCountsTheFavorites)
{
    openMenu();
    EXPECT_EQ(ownerCount(), -1) << "no count without the developer options";
    // The count shows only while developerOptions is on.
    getAppState().developerOptions = true;
    int before = ownerCount();
    EXPECT_GE(before, 2) << "the test's reference and the widget's own";
    ui.click(heartButton, [&] { drawIt(); });
    ASSERT_TRUE(parameter->favorited);
    // The favourites list holds it now, and so does the undo record of the click.
    EXPECT_EQ(ownerCount(), before + 2);
    // Clearing the undo stack drops the record's hold on the parameter, so the count falls by one.
    undoStack.clear();
    EXPECT_EQ(ownerCount(), before + 1);
}

TEST_F(ContextMenuTest, TwoMiddleClicksGiveTwoRecords)
{
    drawIt();
    // Each middle click toggles the favourite: on, then off, as two separate records. The
    // parameter ends outside favoriteParameters.
    for (int i = 0; i < 2; ++i)
        ui.click(rects[0].GetCenter(), [&] { drawIt(); }, ImGuiMouseButton_Middle);
    EXPECT_FALSE(parameter->favorited);
    EXPECT_EQ(undoStack.size(), 2u);
    EXPECT_EQ(std::find(favoriteParameters.begin(), favoriteParameters.end(), ParameterVariant(parameter)),
        favoriteParameters.end());
}

// The tooltip waits for the normal hover delay; it holds the name, and the
// description only while Ctrl is held. Without a label it still names the
// parameter.
TEST_F(ContextMenuTest, TooltipAfterTheDelayWithHintOrDescription)
{
    auto quiet = makeParameter<float>("Glow Size", 0.5f, 0.0f, 1.0f);
    // A tooltip takes its size in its first frame: it is read in the second.
    auto tooltipWith = [&](int modifiers) {
        ui.setModifiers(modifiers);
        draw({parameter, quiet}, false);
        draw({parameter, quiet}, false);
        return glyphsIn(tooltipWindow());
    };
    // Labels are off, so the tooltip must still name the parameter.
    draw({parameter, quiet}, false);
    ui.mouseMove(rects[0].GetCenter());
    draw({parameter, quiet}, false);
    // After only 0.2 seconds of hover, no tooltip is shown yet.
    ui.advance(0.2);
    EXPECT_EQ(tooltipWith(0), "");

    ui.advance(0.3);
    // After 0.5 seconds in total the tooltip shows the name and the hint. glyphsIn leaves out
    // spaces, so the expected text passes through withoutSpaces.
    EXPECT_EQ(tooltipWith(0), withoutSpaces(std::string("Ghost Count") + descriptionHint));
    EXPECT_EQ(tooltipWith(ImGuiKeyModFlags_Ctrl), withoutSpaces("Ghost Count" + parameter->description));
    ui.setModifiers(0);

    // A move to the second parameter restarts the delay, so no tooltip shows in the first frame
    // there.
    ui.mouseMove(rects[1].GetCenter());
    draw({parameter, quiet}, false);
    EXPECT_EQ(glyphsIn(tooltipWindow()), "") << "the delay starts again on the next item";
    ui.advance(0.5);
    // "Glow Size" has no description, so only its name is shown.
    EXPECT_EQ(tooltipWith(0), "GlowSize") << "no description, no hint";
}
