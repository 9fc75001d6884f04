#include "interface/DialogContext.h"

#include "interface/InterfaceWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cstring>

DialogContext::DialogContext(SDL_Window* window)
    : interface_(ImGui::GetCurrentContext()), savedCallback_(getAppState().frameCallback)
{
    ImGuiIO& interfaceIo = ImGui::GetIO();
    atlasLocked_ = interfaceIo.Fonts->Locked;
    ImGuiStyle style = ImGui::GetStyle();
    context_ = ImGui::CreateContext(interfaceIo.Fonts);
    ImGui::SetCurrentContext(context_);
    ImGui::GetStyle() = style;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.FontDefault = interfaceIo.FontDefault;
    io.FontGlobalScale = interfaceIo.FontGlobalScale;
    io.BackendRendererName = interfaceIo.BackendRendererName;
    io.BackendRendererUserData = interfaceIo.BackendRendererUserData;
    io.BackendFlags |= interfaceIo.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui_ImplSDL2_InitForVulkan(window);
    getAppState().frameCallback = nullptr;
}

DialogContext::~DialogContext()
{
    ImGui_ImplSDL2_Shutdown();
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererUserData = nullptr;
    io.BackendRendererName = nullptr;
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(interface_);

    ImGuiIO& interfaceIo = ImGui::GetIO();
    interfaceIo.Fonts->Locked = atlasLocked_;
    // Keys released while the other context had them would stay down in the interface.
    std::memset(interfaceIo.KeysDown, 0, sizeof interfaceIo.KeysDown);
    // The dialog usually ends inside an interface frame, whose modifiers
    // must stay as the frame began; the next frame takes the current ones.
    takeKeyModifiersAtNextFrame();
    getAppState().frameCallback = savedCallback_;
}
