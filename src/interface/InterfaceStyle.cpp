/*
 * Turns the GUI parameters into Dear ImGui's style: a font and global font scale, spacing and
 * rounding scaled by the interface scale, a colour table derived from the theme colour, and the
 * shade of the window title bar. applyInterfaceStyle reads the parameters once and applies each
 * part in turn. Without a parameter manager it applies metrics at scale 1 and colours from a fixed
 * red theme, leaving font and title bar alone. The scale commands clamp the new value to the
 * parameter's range, store it, and reapply the whole style.
 */
#include "interface/InterfaceStyle.h"

#include "core/Color.h"
#include "core/WindowHost.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "parameters/ParameterManagers.h"

#include <imgui.h>

#include <algorithm>

namespace {

// Each increase or decrease moves the scale by a tenth, e.g. 1.0 to 1.1, before clamping.
constexpr float scaleStep = 0.1f;

// The title bar as last handed to the window system. It starts light, so a
// title bar that is to stay light is never touched.
bool titleBarDark = false;

ImVec4 grey(float g)
{
    return ImVec4(g, g, g, 1.0f);
}

ImVec4 vec(const Color& c)
{
    return ImVec4(c.red, c.green, c.blue, c.alpha);
}

// Up to scale 2 text is drawn at 18 x scale pixels, from the atlas font
// nearest above that size.
void applyFont(float s)
{
    ImGuiIO& io = ImGui::GetIO();
    // -1 survives when s is above 2, so larger scales leave the font settings as they were.
    int font = -1;
    float globalScale = 1.0f;
    // Each band scales its font so its top end is native size: s 0.5 gives the small font at 1.0,
    // s 0.9 the regular at 0.9, s 1.5 the large at 0.75.
    if (s <= 0.75f) {
        font = FontSmall;
        globalScale = 2.0f * s;
    } else if (s <= 1.0f) {
        font = FontRegular;
        globalScale = s;
    } else if (s <= 2.0f) {
        font = FontLarge;
        globalScale = 0.5f * s;
    }
    // Skips an index past the fonts loaded in the atlas instead of reading out of range.
    if (font < 0 || font >= io.Fonts->Fonts.Size)
        return;
    io.FontDefault = io.Fonts->Fonts[font];
    io.FontGlobalScale = globalScale;
}

void applyMetrics(float s)
{
    ImGuiStyle& style = ImGui::GetStyle();
    // Every field is set outright rather than scaled from its current value, so repeated calls at
    // one scale give the same style.
    style.Alpha = 1.0f;
    style.DisabledAlpha = 0.5f;
    style.WindowPadding = ImVec2(12 * s, 12 * s);
    style.WindowRounding = 6 * s;
    style.WindowBorderSize = 1;
    style.WindowMinSize = ImVec2(20, 20);
    style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    style.WindowMenuButtonPosition = ImGuiDir_None;
    style.ChildRounding = 6 * s;
    style.ChildBorderSize = 1;
    style.PopupRounding = 6 * s;
    style.PopupBorderSize = 1;
    style.FramePadding = ImVec2(6 * s, 6 * s);
    style.FrameRounding = 6 * s;
    style.FrameBorderSize = 0;
    style.ItemSpacing = ImVec2(6 * s, 6 * s);
    style.ItemInnerSpacing = ImVec2(6 * s, 6 * s);
    style.CellPadding = ImVec2(19.3f * s, 6 * s);
    // Indent, column spacing, border sizes and minimum window size stay fixed at every scale.
    style.IndentSpacing = 20;
    style.ColumnsMinSpacing = 6;
    style.ScrollbarSize = 18 * s;
    style.ScrollbarRounding = 6 * s;
    style.GrabMinSize = 12.6f * s;
    style.GrabRounding = 6 * s;
    style.TabRounding = 6 * s;
    style.TabBorderSize = 0;
    style.TabMinWidthForCloseButton = 0;
    style.ColorButtonPosition = ImGuiDir_Right;
    style.ButtonTextAlign = ImVec2(0.5f, 0.5f);
    style.SelectableTextAlign = ImVec2(0, 0);
    // Separator text sizes live in the layer's per-context additions, not in ImGuiStyle, so they
    // are scaled here on their own; alignment and hover delays keep their values.
    ImGuiStyleAdditions& additions = ImGui::GetStyleAdditions();
    additions.SeparatorTextBorderSize = 3 * s;
    additions.SeparatorTextPadding = ImVec2(20 * s, 3 * s);
}

void applyColours(const Color& theme)
{
    // Four shades of the theme colour feed mainly the hover, active, grab, separator, tab and
    // selection colours; every other entry is a fixed grey or black.
    const ImVec4 d1 = vec(theme.darkestShade());
    const ImVec4 d2 = vec(theme.darkShade());
    const ImVec4 m = vec(theme.mediumShade());
    const ImVec4 l = vec(theme.lightShade());
    const ImVec4 dim(0.1843f, 0.1843f, 0.1843f, 0.5019f);
    const struct {
        ImGuiCol colour;
        ImVec4 value;
    } table[] = {
        {ImGuiCol_Text, ImVec4(1, 1, 1, 1)},
        {ImGuiCol_TextDisabled, grey(0.2745f)},
        {ImGuiCol_WindowBg, grey(0.07f)},
        {ImGuiCol_ChildBg, grey(0.13f)},
        {ImGuiCol_PopupBg, grey(0.13f)},
        {ImGuiCol_Border, ImVec4(0, 0, 0, 0)},
        {ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0.08f)},
        {ImGuiCol_FrameBg, grey(0.2f)},
        {ImGuiCol_FrameBgHovered, grey(0.25f)},
        {ImGuiCol_FrameBgActive, d2},
        {ImGuiCol_TitleBg, grey(0.0588f)},
        {ImGuiCol_TitleBgActive, grey(0.0588f)},
        {ImGuiCol_TitleBgCollapsed, grey(0.0902f)},
        {ImGuiCol_MenuBarBg, grey(0.13f)},
        {ImGuiCol_ScrollbarBg, grey(0.07f)},
        {ImGuiCol_ScrollbarGrab, grey(0.2f)},
        {ImGuiCol_ScrollbarGrabHovered, m},
        {ImGuiCol_ScrollbarGrabActive, d2},
        {ImGuiCol_CheckMark, grey(0.498f)},
        {ImGuiCol_SliderGrab, l},
        {ImGuiCol_SliderGrabActive, l},
        {ImGuiCol_Button, grey(0.2f)},
        {ImGuiCol_ButtonHovered, m},
        {ImGuiCol_ButtonActive, d2},
        {ImGuiCol_Header, grey(0.1255f)},
        {ImGuiCol_HeaderHovered, grey(0.1843f)},
        {ImGuiCol_HeaderActive, grey(0.2235f)},
        {ImGuiCol_Separator, m},
        {ImGuiCol_SeparatorHovered, l},
        {ImGuiCol_SeparatorActive, d2},
        {ImGuiCol_ResizeGrip, grey(0.1255f)},
        {ImGuiCol_ResizeGripHovered, grey(0.1843f)},
        {ImGuiCol_ResizeGripActive, grey(0.2235f)},
        {ImGuiCol_Tab, grey(0.2f)},
        {ImGuiCol_TabHovered, m},
        {ImGuiCol_TabActive, m},
        {ImGuiCol_TabUnfocused, grey(0.0588f)},
        {ImGuiCol_TabUnfocusedActive, d1},
        {ImGuiCol_PlotLines, grey(0.6235f)},
        {ImGuiCol_PlotLinesHovered, grey(0.5412f)},
        {ImGuiCol_PlotHistogram, grey(0.5333f)},
        {ImGuiCol_PlotHistogramHovered, grey(0.5608f)},
        {ImGuiCol_TableHeaderBg, grey(0.0588f)},
        {ImGuiCol_TableBorderStrong, grey(0.0588f)},
        {ImGuiCol_TableBorderLight, ImVec4(0, 0, 0, 1)},
        {ImGuiCol_TableRowBg, grey(0.1255f)},
        {ImGuiCol_TableRowBgAlt, grey(0.1059f)},
        {ImGuiCol_TextSelectedBg, d2},
        {ImGuiCol_DragDropTarget, grey(0.498f)},
        {ImGuiCol_NavHighlight, grey(0.498f)},
        {ImGuiCol_NavWindowingHighlight, grey(0.498f)},
        {ImGuiCol_NavWindowingDimBg, dim},
        {ImGuiCol_ModalWindowDimBg, dim},
    };
    // Only listed entries are written; a colour left out of the table keeps its previous value.
    ImVec4* colours = ImGui::GetStyle().Colors;
    for (const auto& entry : table)
        colours[entry.colour] = entry.value;
}

// setDarkTitleBar's argument asks for a light title bar.
void applyTitleBar(bool dark)
{
    // The cached state skips the window-system call when nothing changed, as on every scale step.
    if (dark == titleBarDark)
        return;
    titleBarDark = dark;
    setDarkTitleBar(!dark);
}

void setScale(float value)
{
    // Without the GUI parameters there is no scale to store, so the command does nothing.
    if (!guiParameterManager)
        return;
    Parameter<float>& scale = *guiParameterManager->interfaceScale;
    // Clamped to the parameter's own bounds: stepping past the maximum stores the maximum, and the
    // full style is reapplied with it.
    scale.setValue(std::clamp(value, scale.minimum, scale.maximum));
    applyInterfaceStyle();
}

} // namespace

void applyInterfaceStyle()
{
    const GuiParameterManager* gui = guiParameterManager.get();
    // Scale 1 stands in when no parameter manager exists yet.
    const float s = gui ? gui->interfaceScale->value : 1.0f;
    if (gui)
        applyFont(s);
    applyMetrics(s);
    applyColours(gui ? gui->interfaceColor->value : Color(1.0f, 0.0f, 0.0f, 1.0f));
    if (gui)
        applyTitleBar(gui->darkTitleBar->value);
}

void increaseInterfaceScale()
{
    if (guiParameterManager)
        setScale(guiParameterManager->interfaceScale->value + scaleStep);
}

void decreaseInterfaceScale()
{
    if (guiParameterManager)
        setScale(guiParameterManager->interfaceScale->value - scaleStep);
}

void resetInterfaceScale()
{
    // Goes through setScale, so it too needs the parameter manager and is clamped.
    setScale(1.0f);
}
