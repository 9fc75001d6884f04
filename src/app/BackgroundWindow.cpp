/*
 * Draws a full-screen window with no padding that fills itself with the background image, cropped
 * to keep the image's aspect. It then draws the scale and preferences buttons over the window's
 * top-left corner. cropToFill gives the texture coordinates that cut away the extra rows or
 * columns. drawTopLeftWidget stacks four icon buttons in a bordered child, and each button is
 * wired through scaleButton to a plain function. The scale shortcuts are handled inside the same
 * window each frame.
 */
#include "app/BackgroundWindow.h"

#include "app/EarlyScreenWindow.h"
#include "app/InterfaceFrame.h"
#include "gpu/TextureVK.h"
#include "interface/InterfaceStyle.h"
#include "interface/MinimalResources.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "persistence/Preferences.h"

namespace {

constexpr ImGuiWindowFlags backgroundFlags =
    earlyScreenWindowFlags | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus;

void drawBackgroundImage()
{
    const std::shared_ptr<TextureVK>& image = getMinimalResources().backgroundImage;
    const ImVec2 region = ImGui::GetContentRegionAvail();
    // A null id would be drawn with the font atlas.
    ImTextureID id = image ? image->getImGuiTextureId() : nullptr;
    // Nothing is drawn for a missing texture, an image of zero height or an empty region, so
    // region.x / region.y below never divides by zero.
    if (!id || image->getHeight() == 0 || region.x <= 0.0f || region.y <= 0.0f)
        return;
    const ImageCrop crop = cropToFill(image->getAspectRatio(), region.x / region.y);
    ImGui::Image(id, region, crop.uv0, crop.uv1, ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
}

void scaleButton(const std::shared_ptr<TextureVK>& icon, const char* tooltip, void (*action)())
{
    if (iconButton(icon, "", IconButtonPlain))
        action();
    if (beginStyledItemTooltip()) {
        ImGui::TextUnformatted(tooltip);
        ImGui::EndTooltip();
    }
}

} // namespace

ImageCrop cropToFill(float imageAspect, float regionAspect)
{
    if (imageAspect < regionAspect) {
        // Example of a narrower image: an image of aspect 1.0 in a region of aspect 2.0 gives f =
        // 0.25, so the rows run from v 0.25 to 0.75, the centred half.
        const float f = imageAspect / (2.0f * regionAspect);
        return {ImVec2(0.0f, 0.5f - f), ImVec2(1.0f, 0.5f + f)};
    }
    // Example of a wider image: an image of aspect 2.0 in a region of aspect 1.0 gives f = 0.25
    // and columns from u 0.25 to 0.75. Equal aspects land here with f = 0.5, which is the whole
    // image.
    const float f = regionAspect / (2.0f * imageAspect);
    return {ImVec2(0.5f - f, 0.0f), ImVec2(0.5f + f, 1.0f)};
}

void drawBackgroundWindow()
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    centerNextWindow(1.0f, false);
    ImGui::Begin("Background", nullptr, backgroundFlags);
    drawBackgroundImage();
    // The zero padding only matters to Begin and the image, so it is popped before the widget,
    // which is then placed one item spacing in from the corner.
    ImGui::PopStyleVar();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorPos(ImVec2(style.ItemSpacing.x, style.ItemSpacing.y));
    drawTopLeftWidget();
    handleScaleShortcuts();
    ImGui::End();
}

void drawTopLeftWidget()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    // Width is one button plus spacing on both sides; height holds four stacked buttons with
    // spacing between and around them.
    const ImVec2 size(frame + 4.0f * style.ItemSpacing.y, 4.0f * frame + 7.0f * style.ItemSpacing.x);
    ImGui::StyledBeginChild("##TopLeftWidget", size, true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    MinimalResources& resources = getMinimalResources();
    scaleButton(resources.increaseScaleIcon, "Increase Interface Scale (Ctrl +)", increaseInterfaceScale);
    scaleButton(resources.resetScaleIcon, "Reset Interface Scale (Ctrl R)", resetInterfaceScale);
    scaleButton(resources.decreaseScaleIcon, "Decrease Interface Scale (Ctrl -)", decreaseInterfaceScale);
    scaleButton(resources.savePreferencesGearIcon, "Save Preferences", savePreferences);
    ImGui::EndChild();
}
