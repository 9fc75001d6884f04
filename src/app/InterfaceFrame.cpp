#include "app/InterfaceFrame.h"

#include "app/AppWindow.h"
#include "app/MainWindow.h"
#include "app/PanelDispatcher.h"
#include "core/AppState.h"
#include "gpu/VulkanContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <SDL.h>

#include <memory>
#include <vector>

namespace {

void waitForDeviceIdle()
{
    if (getDevice() != VK_NULL_HANDLE)
        vkDeviceWaitIdle(getDevice());
}

FrameEndWait frameEndWait = waitForDeviceIdle;

} // namespace

void setFrameEndWait(FrameEndWait wait)
{
    frameEndWait = wait ? wait : waitForDeviceIdle;
}

bool runInterfaceFrame()
{
    AppState& app = getAppState();
    app.frameCallback = mainInterfaceFrame;
    showHiddenWindow();

    // A texture replaced or removed while the frame is drawn (a file drop, a
    // deleted ghost) stays alive until the frame is presented and the device
    // idle.
    const std::vector<std::shared_ptr<TextureVK>> inputTextures = getInputTextures().all();
    std::vector<std::shared_ptr<TextureVK>> ghostTextures;
    for (const auto& entry : getGhostTextureMap().textures)
        ghostTextures.push_back(entry.second);

    applyInterfaceStyle();
    const ImGuiIO& io = ImGui::GetIO();
    app.developerOptions = io.KeyCtrl && io.KeyAlt;
    if (app.frameCallback)
        app.frameCallback();
    // A step of the frame (the title-bar switch) may have hidden the window.
    showHiddenWindow(true);

    SDL_Event event;
    if (pollEvent(event).type == SDL_QUIT) {
        hideWindow();
        return false;
    }
    frameEndWait();
    return true;
}

void mainInterfaceFrame()
{
    handleScaleShortcuts();
    beginUiFrame();
    drawPanels();
    drawMainWindow();
    endUiFrame();
}

void handleScaleShortcuts()
{
    if (!ImGui::GetIO().KeyCtrl)
        return;
    if (ImGui::IsScancodePressed(SDL_SCANCODE_KP_PLUS, true))
        increaseInterfaceScale();
    if (ImGui::IsScancodePressed(SDL_SCANCODE_KP_MINUS, true))
        decreaseInterfaceScale();
    if (ImGui::IsKeycodePressed(SDLK_r, true))
        resetInterfaceScale();
}
