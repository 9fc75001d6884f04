// Shows every embedded picture in one window, on a dark and on a light
// ground, and saves a screenshot of the display for a person to look at:
//
//   xvfb-run -a -s "-screen 0 1280x800x24" contact_sheet sheet.png
//
// Each icon is drawn at 40 pixels and beside it at 16 (read from its mip
// chain); the large pictures are drawn scaled into a gallery beside the
// icons, with the loading bar and the Info button put together as their
// screens draw them.

#include "assets/EmbeddedImages.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceElements.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"
#include "interface/LogoDrawing.h"
#include "interface/MinimalResources.h"
#include "pipeline/EngineBringUp.h"

#include "DemoSupport.h"

#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float screenWidth = 1280.0f;
constexpr float screenHeight = 800.0f;
// Each ground takes half the screen, 400 pixels: the dark one from y = 0, the light one from y =
// 400.
constexpr float half = screenHeight / 2.0f;
constexpr float iconSize = 40.0f;
constexpr float smallSize = 16.0f;
// A cell holds a 40-pixel icon, a 2-pixel gap and the 16-pixel copy (58 pixels), with 4 to spare.
constexpr float cellWidth = 62.0f;
constexpr float cellHeight = 44.0f;
constexpr int columns = 13;
// The gallery starts at 13 × 62 + 16 = 822 pixels from the left.
constexpr float galleryLeft = columns * cellWidth + 16.0f;

struct Sheet {
    std::vector<std::shared_ptr<TextureVK>> icons;
    std::shared_ptr<TextureVK> infoFace, infoShade, infoLabel;
};
// drawFrame is handed over as a callback with no arguments, so the textures it draws are kept
// here. The shared pointers keep those textures alive between frames.
Sheet sheet;

// Draws a texture fitted into a box at its aspect ratio, centred.
void drawFitted(ImDrawList* list, TextureVK* texture, ImVec2 at, ImVec2 box, float alpha = 1.0f)
{
    // A missing or failed texture, or one with no ImGui id, leaves its box empty.
    if (!texture || texture->isFailed() || !texture->getImGuiTextureId())
        return;
    // The fit tries full width first and falls back to full height. A 1920 x 1080 picture in a 240
    // x 160 box becomes 240 x 135, with 12.5 pixels above and below. A square icon in the same box
    // becomes 160 x 160.
    const float aspect = static_cast<float>(texture->getWidth()) / static_cast<float>(texture->getHeight());
    ImVec2 size(box.x, box.x / aspect);
    if (size.y > box.y)
        size = ImVec2(box.y * aspect, box.y);
    const ImVec2 min(at.x + (box.x - size.x) * 0.5f, at.y + (box.y - size.y) * 0.5f);
    // alpha goes into the tint colour, so it fades the whole picture.
    list->AddImage(texture->getImGuiTextureId(), min, ImVec2(min.x + size.x, min.y + size.y), ImVec2(0, 0),
                   ImVec2(1, 1), ImGui::GetColorU32(ImVec4(1, 1, 1, alpha)));
}

void drawIcons(ImDrawList* list, float top)
{
    for (size_t i = 0; i < sheet.icons.size(); ++i) {
        const float x = 8.0f + static_cast<float>(i % columns) * cellWidth;
        // Icons fill rows of 13: the fourteenth (i = 13) starts the second row at x = 8, 44 pixels
        // lower.
        const float y = top + 24.0f + static_cast<float>(i / columns) * cellHeight;
        drawFitted(list, sheet.icons[i].get(), ImVec2(x, y), ImVec2(iconSize, iconSize));
        // The small copy sits right of the large one and shares its bottom edge.
        drawFitted(list, sheet.icons[i].get(), ImVec2(x + iconSize + 2.0f, y + iconSize - smallSize),
                   ImVec2(smallSize, smallSize));
    }
}

void drawGallery(ImDrawList* list, float top, int ground)
{
    MinimalResources& minimal = getMinimalResources();
    const float x = galleryLeft;
    float y = top + 24.0f;
    drawFitted(list, minimal.backgroundImage.get(), ImVec2(x, y), ImVec2(240, 160));
    drawFitted(list, minimal.letterPaperImage.get(), ImVec2(x + 248, y), ImVec2(213, 160));
    y += 166.0f;
    drawFitted(list, minimal.loadingLogoOutlineImage.get(), ImVec2(x, y), ImVec2(150, 75));
    drawFitted(list, minimal.loadingLogoFilledImage.get(), ImVec2(x + 155, y), ImVec2(150, 75));
    drawFitted(list, getInterfaceElements().logoImage.get(), ImVec2(x + 310, y), ImVec2(150, 75));
    y += 80.0f;
    // The Info button as the host draws it when enabled and not hovered, and
    // its three pictures.
    drawFitted(list, sheet.infoFace.get(), ImVec2(x, y), ImVec2(150, 50));
    // The shade is laid at 20% over the face and the label on top, building the button in place.
    drawFitted(list, sheet.infoShade.get(), ImVec2(x, y), ImVec2(150, 50), 0.2f);
    drawFitted(list, sheet.infoLabel.get(), ImVec2(x, y), ImVec2(150, 50));
    drawFitted(list, sheet.infoFace.get(), ImVec2(x, y + 54), ImVec2(72, 24));
    drawFitted(list, sheet.infoShade.get(), ImVec2(x + 78, y + 54), ImVec2(72, 24));
    drawFitted(list, sheet.infoLabel.get(), ImVec2(x, y + 80), ImVec2(150, 50));

    // The loading bar at a quarter, over the middle of the picture behind it.
    const ImVec2 barAt(x + 160.0f, y);
    const ImVec2 barSize(300.0f, 120.0f);
    // Only the middle band of the background, v from 0.2 to 0.8, is stretched into the 300 x 120
    // box.
    if (TextureVK* background = minimal.backgroundImage.get(); background && background->getImGuiTextureId())
        list->AddImage(background->getImGuiTextureId(), barAt, ImVec2(barAt.x + barSize.x, barAt.y + barSize.y),
                       ImVec2(0.0f, 0.2f), ImVec2(1.0f, 0.8f));
    ImGui::SetCursorScreenPos(barAt);
    // The gallery is drawn once per ground each frame, so each ground needs its own child-window
    // name to get a separate child.
    ImGui::BeginChild(ground == 0 ? "bar dark" : "bar light", barSize, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    drawSplitImage(0.25f);
    ImGui::EndChild();
}

void drawFrame()
{
    beginUiFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(screenWidth, screenHeight));
    // With zero padding and no border, window coordinates match screen pixels.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // No window background is drawn, because the two filled rectangles paint the grounds.
    ImGui::Begin("Contact sheet", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 grounds[2] = {IM_COL32(30, 31, 34, 255), IM_COL32(230, 230, 230, 255)};
    const ImU32 captions[2] = {IM_COL32(200, 200, 200, 255), IM_COL32(60, 60, 60, 255)};
    for (int ground = 0; ground < 2; ++ground) {
        // Ground 0 (dark) takes the top half and ground 1 (light) the bottom; everything in a pass
        // is offset by top.
        const float top = half * static_cast<float>(ground);
        list->AddRectFilled(ImVec2(0, top), ImVec2(screenWidth, top + half), grounds[ground]);
        list->AddText(ImVec2(8, top + 4), captions[ground],
                      "Interface icons and early-screen icons at 40 and 16 pixels");
        list->AddText(ImVec2(galleryLeft, top + 4), captions[ground],
                      "Early screens, logos and the Info button (scaled)");
        drawIcons(list, top);
        drawGallery(list, top, ground);
    }
    ImGui::End();
    // Pops the two style variables pushed above.
    ImGui::PopStyleVar(2);
    endUiFrame();
}

} // namespace

int makeContactSheet(int argc, char** argv)
{
    const std::string shot = argc > 1 ? argv[1] : "contact_sheet.png";
    if (!startDemo())
        return 1;
    SDL_Window* window = getAppState().window;
    // The window is set to the sheet's size at the origin, so the screenshot covers the whole
    // sheet.
    SDL_SetWindowSize(window, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    SDL_SetWindowPosition(window, 0, 0);
    SDL_ShowWindow(window);

    int failed = 0;
    for (const InterfaceElements::Named& element : getInterfaceElements().inOrder()) {
        sheet.icons.push_back(element.texture);
        // Only the interface icons are counted here; the minimal-resource icons added next are not
        // checked.
        failed += !element.texture || element.texture->isFailed() ? 1 : 0;
    }
    MinimalResources& minimal = getMinimalResources();
    for (const std::shared_ptr<TextureVK>& icon :
         {minimal.increaseScaleIcon, minimal.decreaseScaleIcon, minimal.resetScaleIcon, minimal.savePreferencesGearIcon,
          minimal.letterContinueIcon, minimal.letterSendIcon})
        sheet.icons.push_back(icon);
    sheet.infoFace = std::make_shared<TextureVK>(embeddedImages::infoButtonFace(), true);
    sheet.infoShade = std::make_shared<TextureVK>(embeddedImages::infoButtonShade(), true);
    sheet.infoLabel = std::make_shared<TextureVK>(embeddedImages::infoButtonLabel(), true);

    // frameCallback is pointed at drawFrame while the sheet is shown and cleared again after the
    // screenshot.
    getAppState().frameCallback = drawFrame;
    for (int i = 0; i < 10; ++i) {
        drawFrame();
        SDL_Event event;
        pollEvent(event);
    }
    // Keep presenting while the display is read.
    const bool saved = takeScreenshot(shot, [] {
        drawFrame();
        SDL_Event event;
        pollEvent(event);
    });
    // The device has to be idle before the callback is cleared and the textures are released
    // below, since the GPU may still be reading them.
    vkDeviceWaitIdle(getDevice());
    getAppState().frameCallback = nullptr;
    std::printf("icons: %zu\nfailed icons: %d\nimage draws in last frame: %d\nscreenshot: %s (%s)\n"
                "validation warnings and errors: %d\n",
                sheet.icons.size(), failed, lastInterfaceImageDraws(), shot.c_str(), saved ? "saved" : "failed",
                demoValidationProblems());
    // Drops every texture the sheet held before the engine is ended.
    sheet = Sheet{};
    // Returns success only with no validation problems, a saved screenshot and no failed interface
    // icon.
    return demoValidationProblems() == 0 && saved && failed == 0 ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(makeContactSheet(argc, argv)); }
