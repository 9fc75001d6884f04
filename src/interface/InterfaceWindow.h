#pragma once
// The interface in the one window (gpu/Window.h): Dear ImGui with its fonts
// and the window's swapchain, and the calls every interface frame is built
// from.

#include <SDL.h>

#include <filesystem>
#include <vector>

struct ImDrawData;
struct ImGui_ImplVulkanH_Window;

enum PreDropAction : int32_t { DropEnter = 0, DropLeave = 1, DropOver = 2, DropDrop = 3 };

using FilePreDropCallback = void (*)(SDL_Window* window, PreDropAction action, long x, long y,
    std::vector<std::filesystem::path> files);

// Positions of the fonts in the Dear ImGui font atlas.
enum InterfaceFont : int { FontRegular = 0, FontLarge = 1, FontSmall = 2, FontTitle = 3 };

constexpr uint32_t minImageCount = 2;

// Brings Dear ImGui up on the window and device of setupGraphics, once, and
// takes over the window's file drops and resize redraws.
bool setupImGui();
// Makes setupImGui the last step of setupGraphics, as the interface's
// programs want it; when the graphics are up already it runs at once.
void installInterfaceSetup();
void beginUiFrame();
void endUiFrame();
// Ends a frame that an exception left open: Dear ImGui's stacks are unwound
// and the frame ended without drawing, so that the next frame can begin.
// Nothing happens when no frame is open.
void abandonUiFrame();
void renderUiFrame(ImGui_ImplVulkanH_Window* window, ImDrawData* drawData);
SDL_Event& pollEvent(SDL_Event& event);
// The current context missed key events (a dialog's context had them): its
// next frame takes the modifiers of the last key event taken. Within a frame
// they must not change.
void takeKeyModifiersAtNextFrame();
int onWindowEvent(void* userData, SDL_Event* event);
void onFileDrop(SDL_Window* window, PreDropAction action, long x, long y, std::vector<std::filesystem::path> files);

// Files dropped on the window reach callback. SDL reports a drop only when it
// happens, with no hover: the callback gets Enter with the files, then, after
// two interface frames with the left button held so that drop targets shown
// for the drag are laid out and see the payload under the cursor, Drop.
void setFileDropHook(SDL_Window* window, FilePreDropCallback callback);

// The swapchain record of the main window (for tests and diagnostics).
ImGui_ImplVulkanH_Window& getUiWindowData();
