// The interface frame loop and the interface style, on the real window.

#include "AppTestSupport.h"

#include "app/InterfaceFrame.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "core/WindowHost.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include "support/InterfaceHarness.h"

#include <SDL.h>

#include <functional>

namespace {

// Each test starts from a fresh test root with the SDL event queue drained, and counts how often
// the loop runs its frame-end wait; TearDown takes that hook and the frame callback away, then
// puts the scale back to 1 and re-applies the style so later tests see the scale-1 metrics.
class InterfaceFrame : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        // Draining comes after the root is set up, so none of the queued events reach the test's
        // first frame.
        uitest::drainEvents();
        // The counter is static, so it keeps its count from the previous test unless it is zeroed
        // here.
        frameEndWaits = 0;
        // The real wait is replaced with a counter, so a test can tell whether a frame went
        // through its idle wait at all.
        setFrameEndWait([] { ++frameEndWaits; });
    }

    void TearDown() override
    {
        setFrameEndWait(nullptr);
        getAppState().frameCallback = nullptr;
        // Setting the parameter alone leaves the ImGui style as it was; applyInterfaceStyle
        // rebuilds the style from the parameter.
        guiParameterManager->interfaceScale->value = 1.0f;
        applyInterfaceStyle();
        InterfaceTest::TearDown();
    }

    // The lambda handed to setFrameEndWait captures nothing, so the count has to live in a static
    // member.
    static inline int frameEndWaits = 0;
};

bool windowHidden()
{
    // The flag test gives a bit mask, and a non-zero value converts to true.
    return SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN;
}

TEST_F(InterfaceFrame, TheCloseButtonEndsTheLoopWithoutTheIdleWaitAndTheNextFrameReopens)
{
    // A queued quit event acts like the window's close button: the frame returns false, the window
    // is hidden and no wait is counted.
    apptest::pushQuitEvent();
    EXPECT_FALSE(runInterfaceFrame());
    EXPECT_TRUE(windowHidden());
    EXPECT_EQ(frameEndWaits, 0);
    // The callback is still the main frame after the close, so the loop can carry on drawing it.
    EXPECT_EQ(getAppState().frameCallback, &mainInterfaceFrame);

    // The next frame shows the window again, waits once and draws the main window.
    EXPECT_TRUE(runInterfaceFrame());
    EXPECT_FALSE(windowHidden());
    EXPECT_EQ(frameEndWaits, 1);
    EXPECT_NE(uitest::windowDrawnLastFrame("Main Window"), nullptr);
}

TEST_F(InterfaceFrame, DeveloperOptionsShowWhileCtrlAndAltAreHeld)
{
    // Developer options are on only while both Ctrl and Alt are held, and Shift does not stop
    // them. The cases share state, so the final case with no modifiers checks that the options go
    // off again.
    const struct {
        int modifiers;
        bool shown;
    } cases[] = {
        {ImGuiKeyModFlags_Ctrl, false},
        {ImGuiKeyModFlags_Alt, false},
        {ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt, true},
        {ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt | ImGuiKeyModFlags_Shift, true},
        {0, false},
    };
    for (const auto& c : cases) {
        ui.setModifiers(c.modifiers);
        // A frame takes the keys as Dear ImGui saw them in the frame before.
        runInterfaceFrame();
        // Only the second frame has seen the new modifiers, so the check comes after it.
        runInterfaceFrame();
        EXPECT_EQ(getAppState().developerOptions, c.shown) << "modifiers " << c.modifiers;
    }
}

TEST_F(InterfaceFrame, ScaleShortcutsStepWithinTheRangeWithoutARender)
{
    // Traced cases: 1.0 with Ctrl and keypad plus gives 1.1 (a 0.1 step); 1.95 stops at the top of
    // 2.0 and 2.0 stays there; 0.55 stops at the bottom of 0.5; Ctrl+R resets to 1.0; without Ctrl
    // nothing changes.
    const struct {
        float start;
        int modifiers;
        SDL_Scancode key;
        float scale;
        // What the key prints, when not what a US keyboard prints there.
        SDL_Keycode printed = SDLK_UNKNOWN;
    } cases[] = {
        {1.0f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_KP_PLUS, 1.1f},
        {1.95f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_KP_PLUS, 2.0f},
        {2.0f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_KP_PLUS, 2.0f},
        {0.55f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_KP_MINUS, 0.5f},
        {1.4f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_R, 1.0f},
        {1.0f, 0, SDL_SCANCODE_KP_PLUS, 1.0f},
        // A Dvorak keyboard prints R where a US one has O, and P where it has R.
        {1.4f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_O, 1.0f, SDLK_r},
        {1.4f, ImGuiKeyModFlags_Ctrl, SDL_SCANCODE_R, 1.4f, SDLK_p},
    };
    // The fixture's TearDown puts this parameter back to 1.
    Parameter<float>& scale = *guiParameterManager->interfaceScale;
    // A key the main window's shortcuts took instead would ask for a file.
    ScriptedFileDialog dialog;
    for (const auto& c : cases) {
        scale.value = c.start;
        // A run of changes of one parameter folds into one record: each case
        // starts a run of its own.
        undoStack.clear();
        // This is cleared for each case, so the check below can show that a scale change does not
        // ask for a new render.
        getAppState().renderRequested = false;
        ui.setModifiers(c.modifiers);
        // The printed keycode is what decides the shortcut: in the Dvorak rows, the O scancode
        // resets and the R scancode does not.
        ui.keyDown(c.key, c.printed != SDLK_UNKNOWN ? c.printed : uitest::printedOnUsKeyboard(c.key));
        runInterfaceFrame();
        ui.keyUp(c.key);
        // The key is released and the modifiers cleared in a frame of their own, so the next case
        // starts with no keys held.
        ui.setModifiers(0);
        runInterfaceFrame();
        EXPECT_NEAR(scale.value, c.scale, 1e-5f) << c.start << " with key " << c.key;
        EXPECT_TRUE(dialog.requests.empty()) << c.start << " with key " << c.key;
        EXPECT_FALSE(getAppState().renderRequested);
        // Cases that leave the scale unchanged, such as the clamped 2.0 case or the case without
        // Ctrl, record nothing, so the undo stack is checked only when the scale moved.
        if (c.scale != c.start) {
            ASSERT_FALSE(undoStack.empty());
            EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(guiParameterManager->interfaceScale))
                << "a scale change is an ordinary recorded change";
        }
    }
}

TEST_F(InterfaceFrame, ATextureReplacedDuringAFrameLivesUntilTheFrameIsPresented)
{
    // The main window shows the background input texture; it is replaced
    // after the frame has drawn it, before the frame is rendered.
    pipelineParameterManager->outputSelection->value = OutputBackground;
    // These are static because the ImGui hook callback is a plain function pointer and cannot
    // capture locals; the wait lambda reads them the same way.
    static std::weak_ptr<TextureVK> replaced;
    static bool aliveAtTheWait = false;
    // A weak pointer lets the test see whether the old texture is still alive without keeping it
    // alive itself.
    replaced = getInputTextures().background;
    aliveAtTheWait = false;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_RenderPre;
    hook.Callback = [](ImGuiContext*, ImGuiContextHook*) {
        // Once the texture has been swapped, the new one no longer matches the old one, so the
        // swap happens at most once even if the hook runs again.
        if (getInputTextures().background == replaced.lock())
            getInputTextures().background = makeTexture(64, 64, false, VK_FORMAT_R8G8B8A8_UNORM);
    };
    // The hook is removed straight after the frame, so later frames and tests never swap textures.
    const ImGuiID hookId = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    // At the frame-end wait, the frame has been presented. A texture that is still alive then
    // means the frame held it past the replacement.
    setFrameEndWait([] { aliveAtTheWait = !replaced.expired(); });
    EXPECT_TRUE(runInterfaceFrame());
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId);
    EXPECT_TRUE(aliveAtTheWait);
    EXPECT_NE(getInputTextures().background, replaced.lock());
    // This puts the output selection back to the value the other tests assume.
    pipelineParameterManager->outputSelection->value = OutputComposite;
}

TEST_F(InterfaceFrame, TheStyleTablesFollowTheScale)
{
    // Each metric gives its value at scale 1 and whether it grows with the scale. Scalars are read
    // as a pair with both halves equal, so one comparison handles scalars and pairs alike.
    struct Metric {
        const char* name;
        std::function<ImVec2(const ImGuiStyle&)> read;
        ImVec2 atOne;
        bool scales;
    };
    auto both = [](float ImGuiStyle::*field) { return [field](const ImGuiStyle& s) { return ImVec2(s.*field, s.*field); }; };
    auto pair = [](ImVec2 ImGuiStyle::*field) { return [field](const ImGuiStyle& s) { return s.*field; }; };
    // The separator metrics live in ImGui::GetStyleAdditions rather than in ImGuiStyle, so the
    // style argument is ignored.
    auto additions = [](float ImGuiStyleAdditions::*field) {
        return [field](const ImGuiStyle&) { return ImVec2(ImGui::GetStyleAdditions().*field, ImGui::GetStyleAdditions().*field); };
    };
    const Metric metrics[] = {
        {"Alpha", both(&ImGuiStyle::Alpha), {1, 1}, false},
        {"DisabledAlpha", both(&ImGuiStyle::DisabledAlpha), {0.5f, 0.5f}, false},
        {"WindowPadding", pair(&ImGuiStyle::WindowPadding), {12, 12}, true},
        {"WindowRounding", both(&ImGuiStyle::WindowRounding), {6, 6}, true},
        {"WindowBorderSize", both(&ImGuiStyle::WindowBorderSize), {1, 1}, false},
        {"WindowMinSize", pair(&ImGuiStyle::WindowMinSize), {20, 20}, false},
        {"WindowTitleAlign", pair(&ImGuiStyle::WindowTitleAlign), {0.5f, 0.5f}, false},
        {"ChildRounding", both(&ImGuiStyle::ChildRounding), {6, 6}, true},
        {"ChildBorderSize", both(&ImGuiStyle::ChildBorderSize), {1, 1}, false},
        {"PopupRounding", both(&ImGuiStyle::PopupRounding), {6, 6}, true},
        {"PopupBorderSize", both(&ImGuiStyle::PopupBorderSize), {1, 1}, false},
        {"FramePadding", pair(&ImGuiStyle::FramePadding), {6, 6}, true},
        {"FrameRounding", both(&ImGuiStyle::FrameRounding), {6, 6}, true},
        {"FrameBorderSize", both(&ImGuiStyle::FrameBorderSize), {0, 0}, false},
        {"ItemSpacing", pair(&ImGuiStyle::ItemSpacing), {6, 6}, true},
        {"ItemInnerSpacing", pair(&ImGuiStyle::ItemInnerSpacing), {6, 6}, true},
        {"CellPadding", pair(&ImGuiStyle::CellPadding), {19.3f, 6}, true},
        {"IndentSpacing", both(&ImGuiStyle::IndentSpacing), {20, 20}, false},
        {"ColumnsMinSpacing", both(&ImGuiStyle::ColumnsMinSpacing), {6, 6}, false},
        {"ScrollbarSize", both(&ImGuiStyle::ScrollbarSize), {18, 18}, true},
        {"ScrollbarRounding", both(&ImGuiStyle::ScrollbarRounding), {6, 6}, true},
        {"GrabMinSize", both(&ImGuiStyle::GrabMinSize), {12.6f, 12.6f}, true},
        {"GrabRounding", both(&ImGuiStyle::GrabRounding), {6, 6}, true},
        {"TabRounding", both(&ImGuiStyle::TabRounding), {6, 6}, true},
        {"TabBorderSize", both(&ImGuiStyle::TabBorderSize), {0, 0}, false},
        {"TabMinWidthForCloseButton", both(&ImGuiStyle::TabMinWidthForCloseButton), {0, 0}, false},
        {"ButtonTextAlign", pair(&ImGuiStyle::ButtonTextAlign), {0.5f, 0.5f}, false},
        {"SelectableTextAlign", pair(&ImGuiStyle::SelectableTextAlign), {0, 0}, false},
        {"SeparatorTextBorderSize", additions(&ImGuiStyleAdditions::SeparatorTextBorderSize), {3, 3}, true},
        {"SeparatorTextPadding", [](const ImGuiStyle&) { return ImGui::GetStyleAdditions().SeparatorTextPadding; }, {20, 3}, true},
    };
    // Each shade of this colour is computed through Color itself, so the table below checks which
    // shade each slot gets, not what the shade numbers are.
    const Color theme(0.1f, 0.8f, 0.3f, 0.9f);
    guiParameterManager->interfaceColor->value = theme;
    auto grey = [](float g) { return ImVec4(g, g, g, 1); };
    auto vec = [](const Color& c) { return ImVec4(c.red, c.green, c.blue, c.alpha); };
    const struct {
        ImGuiCol colour;
        ImVec4 value;
    } colours[] = {
        {ImGuiCol_Text, ImVec4(1, 1, 1, 1)}, {ImGuiCol_TextDisabled, grey(0.2745f)}, {ImGuiCol_WindowBg, grey(0.07f)},
        {ImGuiCol_ChildBg, grey(0.13f)}, {ImGuiCol_PopupBg, grey(0.13f)}, {ImGuiCol_Border, ImVec4(0, 0, 0, 0)},
        {ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0.08f)}, {ImGuiCol_FrameBg, grey(0.2f)},
        {ImGuiCol_FrameBgHovered, grey(0.25f)}, {ImGuiCol_FrameBgActive, vec(theme.darkShade())},
        {ImGuiCol_TitleBg, grey(0.0588f)}, {ImGuiCol_TitleBgActive, grey(0.0588f)},
        {ImGuiCol_TitleBgCollapsed, grey(0.0902f)}, {ImGuiCol_MenuBarBg, grey(0.13f)},
        {ImGuiCol_ScrollbarBg, grey(0.07f)}, {ImGuiCol_ScrollbarGrab, grey(0.2f)},
        {ImGuiCol_ScrollbarGrabHovered, vec(theme.mediumShade())}, {ImGuiCol_ScrollbarGrabActive, vec(theme.darkShade())},
        {ImGuiCol_CheckMark, grey(0.498f)}, {ImGuiCol_SliderGrab, vec(theme.lightShade())},
        {ImGuiCol_SliderGrabActive, vec(theme.lightShade())}, {ImGuiCol_Button, grey(0.2f)},
        {ImGuiCol_ButtonHovered, vec(theme.mediumShade())}, {ImGuiCol_ButtonActive, vec(theme.darkShade())},
        {ImGuiCol_Header, grey(0.1255f)}, {ImGuiCol_HeaderHovered, grey(0.1843f)}, {ImGuiCol_HeaderActive, grey(0.2235f)},
        {ImGuiCol_Separator, vec(theme.mediumShade())}, {ImGuiCol_SeparatorHovered, vec(theme.lightShade())},
        {ImGuiCol_SeparatorActive, vec(theme.darkShade())}, {ImGuiCol_ResizeGrip, grey(0.1255f)},
        {ImGuiCol_ResizeGripHovered, grey(0.1843f)}, {ImGuiCol_ResizeGripActive, grey(0.2235f)},
        {ImGuiCol_Tab, grey(0.2f)}, {ImGuiCol_TabHovered, vec(theme.mediumShade())},
        {ImGuiCol_TabActive, vec(theme.mediumShade())}, {ImGuiCol_TabUnfocused, grey(0.0588f)},
        {ImGuiCol_TabUnfocusedActive, vec(theme.darkestShade())}, {ImGuiCol_PlotLines, grey(0.6235f)},
        {ImGuiCol_PlotLinesHovered, grey(0.5412f)}, {ImGuiCol_PlotHistogram, grey(0.5333f)},
        {ImGuiCol_PlotHistogramHovered, grey(0.5608f)}, {ImGuiCol_TableHeaderBg, grey(0.0588f)},
        {ImGuiCol_TableBorderStrong, grey(0.0588f)}, {ImGuiCol_TableBorderLight, ImVec4(0, 0, 0, 1)},
        {ImGuiCol_TableRowBg, grey(0.1255f)}, {ImGuiCol_TableRowBgAlt, grey(0.1059f)},
        {ImGuiCol_TextSelectedBg, vec(theme.darkShade())}, {ImGuiCol_DragDropTarget, grey(0.498f)},
        {ImGuiCol_NavHighlight, grey(0.498f)}, {ImGuiCol_NavWindowingHighlight, grey(0.498f)},
        {ImGuiCol_NavWindowingDimBg, ImVec4(0.1843f, 0.1843f, 0.1843f, 0.5019f)},
        {ImGuiCol_ModalWindowDimBg, ImVec4(0.1843f, 0.1843f, 0.1843f, 0.5019f)},
    };
    // At scale 2 the scaling metrics double, for example WindowPadding from 12 to 24 and
    // CellPadding from (19.3, 6) to (38.6, 12). WindowBorderSize and the others stay at their
    // scale-1 values.
    for (float s : {1.0f, 2.0f}) {
        guiParameterManager->interfaceScale->value = s;
        applyInterfaceStyle();
        const ImGuiStyle& style = ImGui::GetStyle();
        for (const Metric& m : metrics) {
            const float factor = m.scales ? s : 1.0f;
            const ImVec2 value = m.read(style);
            EXPECT_FLOAT_EQ(value.x, m.atOne.x * factor) << m.name << " at scale " << s;
            EXPECT_FLOAT_EQ(value.y, m.atOne.y * factor) << m.name << " at scale " << s;
        }
        EXPECT_EQ(style.WindowMenuButtonPosition, ImGuiDir_None);
        EXPECT_EQ(style.ColorButtonPosition, ImGuiDir_Right);
        // The colours are checked at both scales, so the scale must not change them.
        for (const auto& c : colours) {
            const ImVec4 value = style.Colors[c.colour];
            // The channels are compared exactly, not within a tolerance.
            EXPECT_TRUE(value.x == c.value.x && value.y == c.value.y && value.z == c.value.z && value.w == c.value.w)
                << ImGui::GetStyleColorName(c.colour) << " at scale " << s;
        }
    }
    // The colour is reset here because TearDown restores only the scale.
    guiParameterManager->interfaceColor->value = guiParameterManager->interfaceColor->defaultValue;
}

TEST_F(InterfaceFrame, TextIsDrawnFromTheAtlasFontNearestAboveItsSize)
{
    // As the cases show, scales up to 0.75 use the small font, scales up to 1.0 the regular one,
    // and larger scales the large one. The global scale is the interface scale divided by the
    // font's own scale: 0.75 / 0.5 = 1.5, and 1.5 / 2 = 0.75.
    const struct {
        float scale;
        int font;
        float globalScale;
    } cases[] = {
        {0.5f, FontSmall, 1.0f},
        {0.75f, FontSmall, 1.5f},
        {0.76f, FontRegular, 0.76f},
        {1.0f, FontRegular, 1.0f},
        {1.5f, FontLarge, 0.75f},
        {2.0f, FontLarge, 1.0f},
    };
    const ImGuiIO& io = ImGui::GetIO();
    for (const auto& c : cases) {
        guiParameterManager->interfaceScale->value = c.scale;
        applyInterfaceStyle();
        // The atlas order is indexed by the Font constants.
        EXPECT_EQ(io.FontDefault, io.Fonts->Fonts[c.font]) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(io.FontGlobalScale, c.globalScale) << "scale " << c.scale;
    }
}

TEST_F(InterfaceFrame, TheTitleBarIsSwitchedOnlyWhenItsPreferenceChanges)
{
    Parameter<bool>& dark = *guiParameterManager->darkTitleBar;
    dark.value = true;
    // The style is applied once before the recording host is attached, so the first step starts
    // from a dark title bar the host has not been told about.
    applyInterfaceStyle();
    auto host = std::make_shared<RecordingWindowHost>();
    setWindowHost(host);
    const struct {
        bool dark;
        size_t calls;
    } steps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}, {true, 2}};
    for (const auto& step : steps) {
        dark.value = step.dark;
        applyInterfaceStyle();
        // The second apply in each step shows that applying an unchanged preference does not call
        // the host again.
        applyInterfaceStyle();
        ASSERT_EQ(host->calls.size(), step.calls);
        if (!host->calls.empty()) {
            EXPECT_EQ(host->calls.back().flag, step.dark) << "the host is told whether the title bar is dark";
        }
        EXPECT_EQ(isTitleBarDark(), step.dark);
    }
    // The host is detached so later tests no longer record into this one.
    setWindowHost(nullptr);
}

} // namespace
