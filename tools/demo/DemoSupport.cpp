#include "DemoSupport.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "pipeline/EngineBringUp.h"

#include <imgui.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>

extern char** environ;

namespace {

std::atomic<int> validationProblems{0};

ImVec4 vec(const Color& c)
{
    return ImVec4(c.red, c.green, c.blue, c.alpha);
}

ImVec4 grey(float g)
{
    return ImVec4(g, g, g, 1.0f);
}

} // namespace

void applyDemoStyle()
{
    ImGuiStyle& s = ImGui::GetStyle();
    s.Alpha = 1;
    s.DisabledAlpha = 0.5f;
    s.WindowPadding = ImVec2(12, 12);
    s.WindowRounding = 6;
    s.WindowBorderSize = 1;
    s.WindowMinSize = ImVec2(20, 20);
    s.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    s.WindowMenuButtonPosition = ImGuiDir_None;
    s.ChildRounding = 6;
    s.ChildBorderSize = 1;
    s.PopupRounding = 6;
    s.PopupBorderSize = 1;
    s.FramePadding = ImVec2(6, 6);
    s.FrameRounding = 6;
    s.FrameBorderSize = 0;
    s.ItemSpacing = ImVec2(6, 6);
    s.ItemInnerSpacing = ImVec2(6, 6);
    s.CellPadding = ImVec2(19.3f, 6);
    s.IndentSpacing = 20;
    s.ColumnsMinSpacing = 6;
    s.ScrollbarSize = 18;
    s.ScrollbarRounding = 6;
    s.GrabMinSize = 12.6f;
    s.GrabRounding = 6;
    s.TabRounding = 6;
    s.TabBorderSize = 0;
    s.TabMinWidthForCloseButton = 0;
    s.ColorButtonPosition = ImGuiDir_Right;
    s.ButtonTextAlign = ImVec2(0.5f, 0.5f);
    s.SelectableTextAlign = ImVec2(0, 0);
    ImGui::GetStyleAdditions().SeparatorTextBorderSize = 3;
    ImGui::GetStyleAdditions().SeparatorTextPadding = ImVec2(20, 3);

    Color theme(0.4f, 0.0f, 1.0f, 1.0f);
    ImVec4 d1 = vec(theme.darkestShade());
    ImVec4 d2 = vec(theme.darkShade());
    ImVec4 m = vec(theme.mediumShade());
    ImVec4 l = vec(theme.lightShade());
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_TextDisabled] = grey(0.2745f);
    c[ImGuiCol_WindowBg] = grey(0.07f);
    c[ImGuiCol_ChildBg] = grey(0.13f);
    c[ImGuiCol_PopupBg] = grey(0.13f);
    c[ImGuiCol_Border] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0.08f);
    c[ImGuiCol_FrameBg] = grey(0.2f);
    c[ImGuiCol_FrameBgHovered] = grey(0.25f);
    c[ImGuiCol_FrameBgActive] = d2;
    c[ImGuiCol_TitleBg] = grey(0.0588f);
    c[ImGuiCol_TitleBgActive] = grey(0.0588f);
    c[ImGuiCol_TitleBgCollapsed] = grey(0.0902f);
    c[ImGuiCol_MenuBarBg] = grey(0.13f);
    c[ImGuiCol_ScrollbarBg] = grey(0.07f);
    c[ImGuiCol_ScrollbarGrab] = grey(0.2f);
    c[ImGuiCol_ScrollbarGrabHovered] = m;
    c[ImGuiCol_ScrollbarGrabActive] = d2;
    c[ImGuiCol_CheckMark] = grey(0.498f);
    c[ImGuiCol_SliderGrab] = l;
    c[ImGuiCol_SliderGrabActive] = l;
    c[ImGuiCol_Button] = grey(0.2f);
    c[ImGuiCol_ButtonHovered] = m;
    c[ImGuiCol_ButtonActive] = d2;
    c[ImGuiCol_Header] = grey(0.1255f);
    c[ImGuiCol_HeaderHovered] = grey(0.1843f);
    c[ImGuiCol_HeaderActive] = grey(0.2235f);
    c[ImGuiCol_Separator] = m;
    c[ImGuiCol_SeparatorHovered] = l;
    c[ImGuiCol_SeparatorActive] = d2;
    c[ImGuiCol_ResizeGrip] = grey(0.1255f);
    c[ImGuiCol_ResizeGripHovered] = grey(0.1843f);
    c[ImGuiCol_ResizeGripActive] = grey(0.2235f);
    c[ImGuiCol_Tab] = grey(0.2f);
    c[ImGuiCol_TabHovered] = m;
    c[ImGuiCol_TabActive] = m;
    c[ImGuiCol_TabUnfocused] = grey(0.0588f);
    c[ImGuiCol_TabUnfocusedActive] = d1;
    c[ImGuiCol_PlotLines] = grey(0.6235f);
    c[ImGuiCol_PlotLinesHovered] = grey(0.5412f);
    c[ImGuiCol_PlotHistogram] = grey(0.5333f);
    c[ImGuiCol_PlotHistogramHovered] = grey(0.5608f);
    c[ImGuiCol_TableHeaderBg] = grey(0.0588f);
    c[ImGuiCol_TableBorderStrong] = grey(0.0588f);
    c[ImGuiCol_TableBorderLight] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_TableRowBg] = grey(0.1255f);
    c[ImGuiCol_TableRowBgAlt] = grey(0.1059f);
    c[ImGuiCol_TextSelectedBg] = d2;
    c[ImGuiCol_DragDropTarget] = grey(0.498f);
    c[ImGuiCol_NavHighlight] = grey(0.498f);
    c[ImGuiCol_NavWindowingHighlight] = grey(0.498f);
    c[ImGuiCol_NavWindowingDimBg] = ImVec4(0.1843f, 0.1843f, 0.1843f, 0.5019f);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0.1843f, 0.1843f, 0.1843f, 0.5019f);
}

bool startDemo()
{
    setMessageBoxSink([](const std::string& text, const std::string&, int) { std::fprintf(stderr, "box: %s\n", text.c_str()); });
    setValidationObserver([](VkDebugUtilsMessageSeverityFlagBitsEXT severity, const std::string& text) {
        if (severity & (VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)) {
            ++validationProblems;
            std::fprintf(stderr, "validation: %s\n", text.c_str());
        }
    });
    installInterfaceSetup();
    EngineBringUpOptions options;
    options.enableValidationLayers = true;
    if (!bringUpEngine(GLIMMERDROME_DEFAULT_ROOT, options)) {
        std::fprintf(stderr, "engine set-up failed (is DISPLAY set?)\n");
        return false;
    }
    return true;
}

int demoValidationProblems()
{
    return validationProblems;
}

bool takeScreenshot(const std::string& path, const std::function<void()>& drawFrame)
{
    const char* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        std::fprintf(stderr, "could not start import (imagemagick)\n");
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
        drawFrame();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
