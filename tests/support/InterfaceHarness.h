#pragma once
// Interface tests: whole Dear ImGui frames on the real window (rendered and
// presented through Vulkan under the GPU fixture's validation layer), with
// scripted input and the program's clock in the test's hands.
//
// Declare the test executable with FLOOR interface (or above), compile
// ${GLIMMERDROME_ENGINE_TEST_MAIN}, GpuTestEnvironment.cpp and
// InterfaceHarness.cpp into it, and derive tests from uitest::InterfaceTest
// (the interface comes up on the engine with the first harness):
//
//   TEST_F(InterfaceTest, ButtonAnswersAClick)
//   {
//       ImRect button;
//       bool pressed = false;
//       auto body = [&] {
//           pressed = ImGui::StyledButton("Go");
//           button = lastItemRect();
//       };
//       ui.frameInWindow(body);            // lays it out
//       ui.click(button.GetCenter(), [&] { ui.frameInWindow(body); });
//       EXPECT_TRUE(pressed);              // true in the frame of the release
//   }
//
// Input is state that holds from frame to frame until the test changes it;
// each frame's Dear ImGui NewFrame sees exactly what the test set (the window
// system's own mouse and keyboard are ignored while a harness lives). The
// clock (currentTimeTicks) stands still except where the test moves it: every
// frame moves it on by frameSeconds first, advance() by any amount.
//
// The style and the layer's style additions are put back as they were when
// the harness goes; open popups are closed and no item stays active.
//
// A window takes the pointer from the frame after the one it first appears
// in (the harness starts with frames in which no window is drawn).
//
// After a frame its draw lists stay readable until the next frame begins:
// drawnShapes() turns one into the shapes it holds, in drawing order.

#include "support/GpuTestEnvironment.h"
#include "support/ScriptedInput.h"

#include "interface/ImGuiLayer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <SDL_scancode.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// The rectangle of the last item submitted.
ImRect lastItemRect();

// Hands every pending window event to the interface (pollEvent).
void drainEvents();

// Queues what the desktop sends when files are let go over the window; SDL
// takes the drop's position from the pointer when the last event is queued.
void pushFileDrop(const std::vector<std::string>& files);

// For a person to look at: the whole display saved to file (ImageMagick's
// import). Where import is not installed nothing is saved and the test goes
// on; true when the file was written.
bool saveScreenshot(const std::filesystem::path& file);

class InterfaceHarness {
public:
    InterfaceHarness();
    ~InterfaceHarness();
    InterfaceHarness(const InterfaceHarness&) = delete;
    InterfaceHarness& operator=(const InterfaceHarness&) = delete;

    // One frame: the clock moves on by frameSeconds, then beginUiFrame, body,
    // endUiFrame (render and present) and a device idle wait.
    void frame(const std::function<void()>& body = {});
    // A frame whose body is drawn inside testWindowName, a window at (0, 0)
    // filling the display, without title bar, moving or resizing.
    void frameInWindow(const std::function<void()>& body, ImGuiWindowFlags extraFlags = 0);
    static constexpr const char* testWindowName = "Interface Test";
    // Frames drawn by this harness so far.
    int frames() const { return frameCount_; }
    // The scripted input, which also reaches frames the code under test
    // draws itself; its script runs before each of them.
    ScriptedInput& input() { return *input_; }

    // Pointer, in window pixels; none until the first move.
    void mouseMove(ImVec2 position) { input_->mouseMove(position); }
    void mouseDown(ImGuiMouseButton button = ImGuiMouseButton_Left) { input_->mouseDown(button); }
    void mouseUp(ImGuiMouseButton button = ImGuiMouseButton_Left) { input_->mouseUp(button); }
    // Wheel steps delivered in the next frame only.
    void mouseWheel(float steps) { input_->mouseWheel(steps); }
    // Three frames, each drawn by drawFrame (a call of frame or
    // frameInWindow): the pointer moves to position, the button goes down, the
    // button comes up (where Dear ImGui buttons report the click).
    void click(ImVec2 position, const std::function<void()>& drawFrame,
        ImGuiMouseButton button = ImGuiMouseButton_Left);

    void keyDown(SDL_Scancode key) { input_->keyDown(key); }
    void keyDown(SDL_Scancode key, SDL_Keycode printed) { input_->keyDown(key, printed); }
    void keyUp(SDL_Scancode key) { input_->keyUp(key); }
    // Ctrl, Shift, Alt and Super held (ImGuiKeyModFlags), until changed.
    void setModifiers(int modifiers) { input_->setModifiers(modifiers); }
    // Two frames drawn by drawFrame: the key goes down with the modifiers
    // held, then comes up and the modifiers are let go. It prints what
    // input().keymap() prints there.
    void pressKey(SDL_Scancode key, int modifiers, const std::function<void()>& drawFrame);
    // The same for the key at that place of a layout that prints printed there.
    void pressKey(SDL_Scancode key, SDL_Keycode printed, int modifiers, const std::function<void()>& drawFrame);
    // Characters delivered in the next frame, as typed text.
    void typeText(const std::string& utf8) { input_->typeText(utf8); }

    // The clock: now, and moving it without drawing a frame.
    int64_t now() const;
    void advance(double seconds);
    double frameSeconds = 1.0 / 60.0;

    // Resizes the window and draws frames until the swapchain has the size;
    // the destructor puts the window back to its size at construction.
    void resizeWindow(int width, int height);

    // The window of that name after the last frame (null when it never existed).
    static ImGuiWindow* window(const char* name);

private:
    std::unique_ptr<ScriptedInput> input_;
    int frameCount_ = 0;
    int startWidth_ = 0;
    int startHeight_ = 0;
    ImGuiStyle style_;
    ImGuiStyleAdditions styleAdditions_;
};

class InterfaceTest : public gputest::GpuTest {
protected:
    InterfaceHarness ui;
};

struct DrawnVertex {
    ImVec2 pos;
    ImVec2 uv;
    ImU32 col = 0;
};

// One drawn primitive (a filled rectangle, a line, a glyph, an image): the
// triangles of a draw list that share vertices.
struct DrawnShape {
    // Place of its first index in the list's drawing order: a smaller order
    // is drawn below.
    int order = 0;
    // Of all its vertices: anti-aliased shapes reach half a pixel beyond
    // their outline.
    ImRect bounds;
    std::vector<DrawnVertex> vertices;
    ImTextureID texture = nullptr;
    ImVec4 clip;

    // The colour of its most opaque vertices (an anti-aliased fringe is the
    // same colour with alpha 0); 0 when they differ, as in a gradient.
    ImU32 colour() const;
    bool hasColour(ImU32 colour) const;
};

std::vector<DrawnShape> drawnShapes(const ImDrawList& list);
// The characters a draw list shows, in drawing order, read back from the
// font atlas glyphs it draws (a glyph without ink, such as a blank, is not
// drawn and so not read).
struct DrawnGlyph {
    unsigned int codepoint = 0;
    ImRect bounds;
};
std::vector<DrawnGlyph> drawnGlyphs(const ImDrawList& list);
std::string drawnText(const ImDrawList& list);
// Where the list shows text (written without blanks): the bounds of its
// first run of glyphs, or an empty rectangle when it is not drawn.
ImRect drawnTextBounds(const ImDrawList& list, const std::string& text);
// The shapes whose colour() is colour.
std::vector<DrawnShape> shapesOfColour(const ImDrawList& list, ImU32 colour);

// What lies under a window drawn in the last frame, read from its draw list:
// the styled frame (its two halves over the whole window rectangle, title bar
// included), Dear ImGui's own opaque background (one rectangle from below
// the title bar), a translucent flat rectangle over the whole window (the
// styled frame of a translucent fill and Dear ImGui's own look alike), or
// nothing (a transparent fill, or no background).
enum class WindowBackground { Styled, Plain, Translucent, None };
const char* windowBackgroundName(WindowBackground background);
WindowBackground windowBackground(const ImGuiWindow& window);
// Every window and child drawn in the last frame (tooltips, popups and the
// harness's own test window included) with what lies under it.
struct DrawnWindowBackground {
    std::string name;
    WindowBackground background = WindowBackground::None;
};
std::vector<DrawnWindowBackground> windowBackgroundsDrawnLastFrame();

} // namespace uitest
