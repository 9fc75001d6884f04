#include "app/OperationResultWindow.h"

#include "app/MainWindow.h"
#include "app/PanelDispatcher.h"
#include "core/AppState.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationObserver.h"
#include "gpu/TextureVK.h"
#include "interface/DialogContext.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/InterfaceWindow.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"

#include <SDL.h>
#include <imgui.h>

#include <memory>
#include <vector>

namespace {

constexpr const char* resultWindowName = "Operation Result";
constexpr ImGuiWindowFlags fixedChildFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

OperationResultFrameObserver& frameObserver()
{
    static auto& observer = *new OperationResultFrameObserver;
    return observer;
}

// Each window has a context of its own; where the user last put and sized
// it carries over to the next operation's.
struct Placement {
    bool known = false;
    ImVec2 position;
    ImVec2 size;
};

Placement& placement()
{
    static auto& p = *new Placement;
    return p;
}

bool showable(const std::shared_ptr<TextureVK>& texture)
{
    return texture && !texture->isFailed();
}

// The records' plain pointers name textures still being constructed (the
// transfers of an upload or a read-back); only the shared ones are shown.
std::vector<TextureVK*> showableTextures(const std::vector<std::shared_ptr<TextureVK>>& textures)
{
    std::vector<TextureVK*> shown;
    for (const auto& texture : textures) {
        if (showable(texture))
            shown.push_back(texture.get());
    }
    return shown;
}

float texturesHeight()
{
    return ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing();
}

void drawComputeTextures(const ComputeOperationInstructions& instructions)
{
    if (ImGui::StyledBeginChild("##inputTextures", ImVec2(0.0f, texturesHeight()), true, fixedChildFlags)) {
        ImGui::TextUnformatted("Textures:");
        // Two to a row, each half of the row less the spacing between them.
        const float width = 0.5f * (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x);
        const std::vector<TextureVK*> textures = showableTextures(instructions.textures);
        for (size_t i = 0; i < textures.size(); ++i) {
            if (i % 2 == 1)
                ImGui::SameLine();
            // As one item, so that the row is as high as its taller view.
            ImGui::BeginGroup();
            displayTexture(textures[i], width, TextureViewNaturalSize);
            ImGui::EndGroup();
        }
    }
    ImGui::EndChild();
}

void drawTextureOperationTextures(const TextureOperationInstructions& instructions)
{
    const float height = texturesHeight();
    const float width = 0.5f * (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::StyledBeginChild("##inputTextures", ImVec2(width, height), true, fixedChildFlags)) {
        ImGui::TextUnformatted("Input Textures:");
        for (TextureVK* texture : showableTextures(instructions.inputTextures))
            displayTexture(texture, 0.0f, TextureViewNaturalSize);
    }
    ImGui::EndChild();
    ImGui::SameLine();
    if (ImGui::StyledBeginChild("##outputTexture", ImVec2(width, height), true, fixedChildFlags)) {
        ImGui::TextUnformatted("Output Texture:");
        if (showable(instructions.outputTexture))
            displayTexture(instructions.outputTexture.get(), 0.0f, TextureViewNaturalSize);
    }
    ImGui::EndChild();
}

void drawResultWindow(const std::string& name, const std::string& description,
    const std::function<void()>& drawTextures)
{
    const ImVec2 viewport = ImGui::GetMainViewport()->Size;
    Placement& last = placement();
    if (last.known) {
        ImGui::SetNextWindowPos(last.position, ImGuiCond_Appearing);
        ImGui::SetNextWindowSize(last.size, ImGuiCond_Appearing);
    } else {
        ImGui::SetNextWindowSize(ImVec2(0.4f * viewport.x, 0.6f * viewport.y), ImGuiCond_Appearing);
    }
    if (beginStyledWindow(resultWindowName, nullptr, ImGuiWindowFlags_NoScrollbar)) {
        last = {true, ImGui::GetWindowPos(), ImGui::GetWindowSize()};
        ImGui::TextUnformatted(name.c_str());
        drawTextures();

        const InterfaceElements& icons = getInterfaceElements();
        if (icons.missingIcon) {
            drawIcon(*icons.missingIcon, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
            if (beginStyledItemTooltip()) {
                ImGui::TextUnformatted(description.c_str());
                ImGui::EndTooltip();
            }
        }
        const ImVec2 available = ImGui::GetContentRegionAvail();
        const float frameHeight = ImGui::GetFrameHeight();
        const ImVec2 cursor = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(cursor.x + available.x - frameHeight, cursor.y + available.y - frameHeight));
        if (icons.statusErrorIcon && iconButton(icons.statusErrorIcon, "", IconButtonPlain))
            getAppState().observerMode = false;
    }
    ImGui::End();
}

// The frame loop of one window: the interface with the result window on top,
// one window event per frame, until Space or until observer mode goes off.
void runResultLoop(const std::string& name, bool compute, const std::string& description,
    const std::function<void()>& drawTextures)
{
    // Drawing the interface under the window may run operations of its own
    // (a texture made on first use, a read-back for a save icon); their
    // windows would open inside this one, and one made inside a static's
    // initialiser would wait for that initialiser for good.
    static bool showing = false;
    AppState& app = getAppState();
    SDL_Window* window = app.window;
    // Without the interface on the window there is nothing to draw with.
    if (showing || !window || !ImGui::GetCurrentContext() || !ImGui::GetIO().BackendRendererUserData)
        return;
    showing = true;
    // A host may run operations while its interface is closed.
    const bool wasHidden = (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0;
    if (wasHidden)
        SDL_ShowWindow(window);
    {
        DialogContext context(window);
        for (int frame = 1; app.observerMode; ++frame) {
            beginUiFrame();
            drawMainWindow();
            drawPanels();
            drawResultWindow(name, description, drawTextures);
            endUiFrame();
            if (const OperationResultFrameObserver& observer = frameObserver())
                observer(OperationResultFrame{name, compute, frame});

            SDL_Event event;
            // Closing the window leaves observer mode; the window stays.
            if (pollEvent(event).type == SDL_QUIT)
                app.observerMode = false;
            if (ImGui::IsScancodePressed(SDL_SCANCODE_SPACE, true))
                break;
        }
    }
    if (wasHidden)
        SDL_HideWindow(window);
    showing = false;
}

} // namespace

void showOperationResult(const ComputeOperationInstructions& instructions)
{
    runResultLoop(instructions.name, true, instructions.toString(), [&] { drawComputeTextures(instructions); });
}

void showOperationResult(const TextureOperationInstructions& instructions)
{
    runResultLoop(
        instructions.name, false, instructions.toString(), [&] { drawTextureOperationTextures(instructions); });
}

void installOperationResultWindows()
{
    setOperationResultHooks(showOperationResult, showOperationResult);
}

void setOperationResultFrameObserver(OperationResultFrameObserver observer)
{
    frameObserver() = std::move(observer);
}
