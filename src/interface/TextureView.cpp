/*
 * Draws one texture view: a box of the display aspect ratio filled with the chosen interface
 * background, the image fitted inside, a gradient frame, optional save and mip-map icons, a size
 * caption, a format badge, and a transparent button over the view that yields the click result.
 * textureViewLayout and magnifierRegion are the pure geometry that displayTexture uses. While the
 * image is hovered, a tooltip can show the magnifier, whose size and zoom the keypad changes.
 * Hovering a placing view while the left button is held writes the flare position into the
 * pipeline parameters.
 */
#include "interface/TextureView.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/ImageDialogs.h"
#include "interface/ImageWidgets.h"
#include "interface/InterfaceElements.h"
#include "interface/StyledDrawing.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureFolder.h"

#include <algorithm>
#include <string>

namespace {

const ImVec4 white(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 transparent(0.0f, 0.0f, 0.0f, 0.0f);
const ImVec4 redFrameA(0.9f, 0.05f, 0.2f, 1.0f);
const ImVec4 redFrameB(0.6f, 0.034f, 0.13f, 1.0f);
const ImVec4 litHovered(1.0f, 1.0f, 1.0f, 0.1f);
const ImVec4 litHeld(1.0f, 1.0f, 1.0f, 0.2f);

// Below this width a view is a thumbnail: no icons and no caption.
constexpr float thumbnailWidth = 150.0f;

// Keypad steps of the magnifier, per frame second before the factor of
// adjustWhileKeyDown.
constexpr float magnifierSizeStep = 0.0002f;
constexpr float magnifierZoomStep = 0.0003f;
constexpr double magnifierSquare = 128.0;
constexpr float magnifierView = 512.0f;

ImVec2 operator+(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

// Returns the bit-depth icon for the formats listed and the missing icon for any other format.
std::shared_ptr<TextureVK> formatBadge(VkFormat format)
{
    InterfaceElements& icons = getInterfaceElements();
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM:
        return icons.depth8Icon;
    case VK_FORMAT_R16G16B16A16_UNORM:
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return icons.depth16Icon;
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        return icons.depth32Icon;
    default:
        return icons.missingIcon;
    }
}

void drawMagnifier(TextureVK& texture, ImVec2 org, ImVec2 imageSize)
{
    GuiParameterManager& gui = *guiParameterManager;
    // Keypad plus and minus change the size alone, and the same keys with the second modifier
    // argument set change the zoom instead.
    gui.imageMagnifierSize->adjustWhileKeyDown(magnifierSizeStep, SDL_SCANCODE_KP_PLUS, false, false, false);
    gui.imageMagnifierSize->adjustWhileKeyDown(-magnifierSizeStep, SDL_SCANCODE_KP_MINUS, false, false, false);
    gui.imageMagnifierZoom->adjustWhileKeyDown(magnifierZoomStep, SDL_SCANCODE_KP_PLUS, false, true, false);
    gui.imageMagnifierZoom->adjustWhileKeyDown(-magnifierZoomStep, SDL_SCANCODE_KP_MINUS, false, true, false);

    // A higher zoom value gives a smaller source square: a zoom of 0.5 shows a 64-pixel square of
    // the displayed image.
    const float side = static_cast<float>((1.0 - gui.imageMagnifierZoom->value) * magnifierSquare);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The pointer is made relative to the image's top-left corner before the square is placed.
    const MagnifierRegion region = magnifierRegion(ImVec2(mouse.x - org.x, mouse.y - org.y), imageSize, side);
    const float viewSide = gui.imageMagnifierSize->value * magnifierView;
    ImGui::Image(texture.getImGuiTextureId(), ImVec2(viewSide, viewSide), region.uv0, region.uv1, white, transparent);
}

bool fileDragInProgress()
{
    const AppState& state = getAppState();
    // A drag counts as in progress only when it entered after both the last drag end and the last
    // applied drop.
    return !(state.fileDragEnterTime <= state.fileDragEndTime || state.fileDragEnterTime <= state.fileDropAppliedTime);
}

// A press or drag on a placing view puts the flare under the pointer.
void placeFlare(ImVec2 areaMin, ImVec2 areaSize)
{
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // The hand cursor shows on hover even when nothing is placed, for example while a file is
    // dragged over the view.
    if (fileDragInProgress() || !ImGui::IsMouseDown(ImGuiMouseButton_Left))
        return;
    if (areaSize.x <= 0.0f || areaSize.y <= 0.0f)
        return;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The pointer becomes 0..1 across the area, then -1..1 with y flipped so the top is +1: ux 0.5
    // and uy 0.25 give (0, 0.5).
    const float ux = (mouse.x - areaMin.x) / areaSize.x;
    const float uy = (mouse.y - areaMin.y) / areaSize.y;
    PipelineParameterManager::Flaremap& flaremap = *pipelineParameterManager->flaremap;
    flaremap.custom->flaremapPosition->setValue(LinkedPair<float>(2.0f * ux - 1.0f, -(2.0f * uy - 1.0f), false));
    // Placing a flare switches generation to the custom mode, and setValue is called only when the
    // mode is not already custom.
    if (flaremap.flaremapGenerationMode->value != FlaremapCustom)
        flaremap.flaremapGenerationMode->setValue(FlaremapCustom);
}

} // namespace

TextureViewLayout textureViewLayout(float textureWidth, float textureHeight, float width, float aspect,
    bool naturalSize)
{
    // The image height at the full view width.
    const float naturalHeight = width / (textureWidth / textureHeight);
    TextureViewLayout layout;
    if (naturalSize) {
        layout.box = ImVec2(width, naturalHeight);
        layout.imageSize = layout.box;
        return layout;
    }
    // When the image is taller than the box it is fitted to the box height and centred across;
    // otherwise it takes the full width and is centred down. At width 300 and 16:9, a 1000x500
    // texture gives a 168.75-high box with a 300x150 image 9.375 down, and a 500x1000 texture
    // gives an 84.375-wide image 107.8 across.
    const float boxHeight = width / aspect;
    layout.box = ImVec2(width, boxHeight);
    const float ratio = naturalHeight / boxHeight;
    if (ratio > 1.0f) {
        layout.imageSize = ImVec2(width / ratio, boxHeight);
        layout.imageOffset = ImVec2((width - layout.imageSize.x) / 2.0f, 0.0f);
    } else {
        layout.imageSize = ImVec2(width, naturalHeight);
        layout.imageOffset = ImVec2(0.0f, (boxHeight - naturalHeight) / 2.0f);
    }
    return layout;
}

MagnifierRegion magnifierRegion(ImVec2 pointerInImage, ImVec2 imageSize, float side)
{
    // The square never leaves the image, so an image smaller than the
    // square is shown whole along that side.
    side = std::max(0.0f, std::min({side, imageSize.x, imageSize.y}));
    auto start = [side](float pointer, float extent) {
        // Centres the square on the pointer, then holds it between the image's start and its end
        // minus the side.
        return std::clamp(pointer - side / 2.0f, 0.0f, extent - side);
    };
    const float x0 = start(pointerInImage.x, imageSize.x);
    const float y0 = start(pointerInImage.y, imageSize.y);
    if (imageSize.x <= 0.0f || imageSize.y <= 0.0f)
        return {};
    // For a 400x300 image, side 100 and the pointer at (20, 150), x0 is 0 and y0 is 100, giving UV
    // (0, 0.333) to (0.25, 0.667).
    return {ImVec2(x0 / imageSize.x, y0 / imageSize.y),
        ImVec2((x0 + side) / imageSize.x, (y0 + side) / imageSize.y)};
}

std::shared_ptr<TextureVK> interfaceBackground(const std::vector<std::shared_ptr<TextureVK>>& backgrounds, int index)
{
    // Views are drawn every frame: a bad index reported each time would fill
    // the message list within seconds and push real errors out.
    static bool reported = false;
    if (index >= 0 && static_cast<size_t>(index) < backgrounds.size()) {
        // Reset while the index is in range, so a later bad index is reported again.
        reported = false;
        return backgrounds[static_cast<size_t>(index)];
    }
    if (!reported) {
        sendMessage(ErrorPopup, "GUI Backgrounds", "Selected Interface Background does not exist!");
        reported = true;
    }
    return getInterfaceElements().missingIcon;
}

bool displayTexture(TextureVK* texture, float width, int flags)
{
    if (!texture || texture->isFailed())
        return false;
    // The texture's ID scope keeps the buttons of views of different textures apart.
    ImGui::PushID(texture->getImGuiTextureId());
    const float tw = static_cast<float>(texture->getWidth());
    const float th = static_cast<float>(texture->getHeight());
    if (tw == 0.0f || th == 0.0f) {
        grayText("Cannot display texture, it appears to be empty!");
        ImGui::PopID();
        return false;
    }

    const GuiParameterManager& gui = *guiParameterManager;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float sp = style.ItemSpacing.x;
    // W, iw, ih and G name the view width, image width, image height and box height used in the
    // layout code.
    const float W = width == 0.0f ? ImGui::GetContentRegionAvail().x : width;
    const bool natural = (flags & TextureViewNaturalSize) != 0;
    const TextureViewLayout layout =
        textureViewLayout(tw, th, W, aspectRatioToFloat(gui.displayImageAspectRatio->value), natural);
    const float iw = layout.imageSize.x;
    const float ih = layout.imageSize.y;
    const float G = layout.box.y;
    const ImVec2 start = ImGui::GetCursorScreenPos();

    // At natural size no background or frame is drawn, and the image goes right at the cursor.
    if (!natural) {
        std::shared_ptr<TextureVK> background =
            interfaceBackground(getGuiBackgrounds(), gui.selectedBackgroundId->value);
        ImGui::FramedImage(background ? background->getImGuiTextureId() : nullptr, layout.box, ImVec2(0, 0),
            ImVec2(1, 1), white, transparent);
        // The image is drawn over the background at its offset inside the box.
        ImGui::SetCursorScreenPos(start + layout.imageOffset);
    }

    const ImVec2 org = ImGui::GetCursorScreenPos();
    ImGui::Image(texture->getImGuiTextureId(), layout.imageSize, ImVec2(0, 0), ImVec2(1, 1), white, transparent);
    // Uses the normal hover delay, not shared with other items, so the magnifier tooltip waits
    // before it opens.
    const bool imageHovered = ImGui::IsItemHoveredEx(ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_NoSharedDelay);

    if (!natural) {
        // The frame is drawn from the box's corner, over the background and the image.
        ImGui::SetCursorScreenPos(start);
        ImVec4 colourA = style.Colors[ImGuiCol_Separator];
        ImVec4 colourB = style.Colors[ImGuiCol_SeparatorHovered];
        if (flags & TextureViewRedFrame) {
            colourA = redFrameA;
            colourB = redFrameB;
        } else if (flags & TextureViewWhiteFrame) {
            colourA = white;
            colourB = white;
        }
        ImGui::GradientFrame(layout.box, static_cast<int>(ImGui::GetStyleAdditions().SeparatorTextBorderSize),
            colourA, colourB);
    }

    InterfaceElements& icons = getInterfaceElements();
    // Views no wider than 150 pixels are thumbnails and get neither icons nor the caption.
    const bool decorated = W > thumbnailWidth;
    bool saveHovered = false;
    if (!(flags & TextureViewNoSaveIcon) && decorated) {
        ImGui::SetCursorScreenPos(org + ImVec2(2.0f * sp, 2.0f * sp));
        if (iconButton(icons.saveIcon, "", IconButtonPlain))
            saveImageDialog(*texture);
        saveHovered = ImGui::IsItemHovered();
        if (texture->getMipLevels() > 1) {
            // The mip-map badge sits in the image's top-right corner, mirroring the save icon at
            // the top left.
            ImGui::SetCursorScreenPos(ImVec2(org.x + iw - 2.0f * sp - ImGui::GetFrameHeight(), org.y + 2.0f * sp));
            drawIcon(*icons.mipmapsIcon, white);
        }
    }

    if (!(flags & TextureViewNoCaption) && decorated) {
        const std::string caption =
            std::to_string(texture->getWidth()) + " x " + std::to_string(texture->getHeight());
        const ImVec2 size = ImGui::CalcTextSize(caption.c_str());
        // The caption sits in the image's bottom-right corner, inset by two item spacings.
        ImGui::SetCursorScreenPos(ImVec2(org.x + iw - 2.0f * sp - size.x, org.y + ih - 2.0f * sp - size.y));
        ImGui::TextUnformatted(caption.c_str());
    }

    if (gui.displayTextureDebugInfo->value) {
        // The format badge sits at the image's bottom left, one frame row up.
        ImGui::SetCursorScreenPos(ImVec2(org.x + sp, org.y + ih - ImGui::GetFrameHeightWithSpacing()));
        if (std::shared_ptr<TextureVK> badge = formatBadge(texture->getFormat()))
            drawIcon(*badge, white);
    }

    const bool lit = (flags & TextureViewLitClickArea) != 0;
    // The button's frame is transparent; only a lit view shows a faint white wash on hover and a
    // stronger one while held.
    ImGui::PushStyleColor(ImGuiCol_Button, transparent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lit ? litHovered : transparent);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, lit ? litHeld : transparent);
    const bool imageArea = (flags & (TextureViewImageClickArea | TextureViewNaturalSize)) != 0;
    // With an image click area or at natural size the button covers only the image; otherwise it
    // covers the whole box, letterbox bars included.
    const ImVec2 areaMin = imageArea ? org : start;
    const ImVec2 areaSize = imageArea ? layout.imageSize : layout.box;
    // The button is submitted last, over the image and the icons drawn before it.
    ImGui::SetCursorScreenPos(areaMin);
    ImGui::SetNextItemAllowOverlap();
    const bool clicked = ImGui::PlainButton(imageArea ? "##Image_Button" : "##Widescreen_Button", areaSize);
    const bool areaHovered = ImGui::IsItemHovered();

    // The save tooltip wins over the magnifier when both are hovered.
    if (saveHovered) {
        beginStyledTooltip();
        ImGui::TextUnformatted("Save Image");
        ImGui::EndTooltip();
    } else if (imageHovered) {
        // The narrower padding is pushed only around the magnifier tooltip and popped whether or
        // not it opened.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 4.0f));
        if (gui.showImageMagnifier->value && !(flags & TextureViewNoMagnifier) && beginStyledTooltip()) {
            drawMagnifier(*texture, org, layout.imageSize);
            ImGui::EndTooltip();
        }
        ImGui::PopStyleVar();
    }
    // Pops the three button colours pushed for the click area.
    ImGui::PopStyleColor(3);

    // Either flag lets a hovered click area place the flare.
    if ((flags & (TextureViewImageClickArea | TextureViewPlaceFlare)) && areaHovered)
        placeFlare(areaMin, areaSize);

    if (!natural)
        ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + G + sp));
    ImGui::PopID();
    return clicked;
}
