// A slider moved by real X input: xdotool presses, moves and releases the
// X server's pointer while the interface draws its frames from SDL's events,
// as the program does. No harness here: it would replace the window
// system's pointer with a scripted one.

#include "support/GpuTestEnvironment.h"

#include "core/AppState.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "interface/ParameterWidget.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterChange.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

class SliderXdotoolTest : public gputest::GpuTest {
protected:
    void SetUp() override
    {
        gputest::GpuTest::SetUp();
        if (!ImGui::GetCurrentContext())
            installInterfaceSetup();
        ImGui::InstallLayer();
        SDL_Window* window = getAppState().window;
        SDL_SetWindowPosition(window, 0, 0);
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        undoStack.clear();
        redoStack.clear();
        for (int i = 0; i < 5; ++i)
            frame();
    }

    void TearDown() override
    {
        undoStack.clear();
        redoStack.clear();
        gputest::GpuTest::TearDown();
    }

    // One frame of the program's kind: the pending events, then the slider.
    void frame()
    {
        SDL_Event event;
        while (pollEvent(event).type != 0) {
        }
        beginUiFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("Slider under X input", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PushItemWidth(360.0f);
        drawParameter(parameter, true, 0);
        slider = GImGui->LastItemData.Rect;
        ImGui::PopItemWidth();
        ImGui::End();
        endUiFrame();
    }

    // Runs xdotool with the arguments while frames go on being drawn, then
    // a few more frames so that the interface has seen what it did.
    bool xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"timeout", "20", "xdotool"});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0)
            frame();
        for (int i = 0; i < 3; ++i)
            frame();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static std::string pixel(float coordinate) { return std::to_string(static_cast<int>(coordinate)); }

    ParameterPtr<int> parameter = makeParameter<int>("Ghost Count", 50, 0, 100);
    ImRect slider;
};

} // namespace

TEST_F(SliderXdotoolTest, DragMovesTheValueAndStopsAtTheMaximum)
{
    ASSERT_GT(slider.GetWidth(), 100.0f);
    const std::string y = pixel(slider.GetCenter().y);
    ASSERT_TRUE(xdotool({"mousemove", pixel(slider.GetCenter().x), y}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (float x : {slider.GetCenter().x + 40.0f, slider.Max.x - 20.0f, slider.Max.x + 150.0f})
        ASSERT_TRUE(xdotool({"mousemove", pixel(x), y}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_EQ(parameter->value, 100);
    EXPECT_EQ(parameter->defaultValue, 50);
    EXPECT_EQ(undoStack.size(), 1u) << "one drag, one record";
}
