/*
 * Fits pictures into the free content region and draws the centred logo and the two-part loading
 * bar. fitImage gives the centred box and splitImage cuts that box at the loaded fraction. The
 * draw functions place each part by setting the cursor from one origin taken before drawing, so
 * both parts of the bar line up.
 */
#include "interface/LogoDrawing.h"

#include "gpu/TextureVK.h"
#include "interface/InterfaceElements.h"
#include "interface/MinimalResources.h"

#include <algorithm>

namespace {

// The aspect ratio of a texture that can be shown, or 0 when it cannot.
float shownAspect(TextureVK* texture)
{
    // Height 0 is refused before the division, and callers take 0 to mean there is nothing to
    // draw.
    if (!texture || texture->isFailed() || texture->getHeight() == 0)
        return 0.0f;
    return static_cast<float>(texture->getWidth()) / static_cast<float>(texture->getHeight());
}

void drawImageAt(TextureVK& texture, ImVec2 origin, ImVec2 offset, ImVec2 size, ImVec2 uv0, ImVec2 uv1)
{
    ImTextureID id = texture.getImGuiTextureId();
    // A null id would be drawn with the font atlas.
    if (!id || size.x <= 0.0f || size.y <= 0.0f)
        return;
    ImGui::SetCursorPos(ImVec2(origin.x + offset.x, origin.y + offset.y));
    ImGui::Image(id, size, uv0, uv1, ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
}

} // namespace

FittedImage fitImage(ImVec2 region, float aspect)
{
    // The margin comes from the width on both axes. E.g. a region of 400 x 300 with aspect 2 gives
    // margin 20, box 360 x 260, size 360 x 180 and offset (20, 60).
    const float margin = 0.05f * region.x;
    ImVec2 box(region.x - 2.0f * margin, region.y - 2.0f * margin);
    if (box.x < 0.0f || box.y < 0.0f)
        box = ImVec2(0.0f, 0.0f);
    ImVec2 size(box.x, aspect > 0.0f ? box.x / aspect : 0.0f);
    // When the picture is too tall for the box, the height is fitted instead: aspect 1 in the same
    // box gives 260 x 260 at offset (70, 20).
    if (size.y > box.y) {
        size.y = box.y;
        size.x = box.y * aspect;
    }
    return {ImVec2((region.x - size.x) * 0.5f, (region.y - size.y) * 0.5f), size};
}

SplitImage splitImage(ImVec2 region, float aspect, float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const FittedImage fit = fitImage(region, aspect);
    SplitImage split;
    split.filledOffset = fit.offset;
    split.filledSize = ImVec2(fraction * fit.size.x, fit.size.y);
    split.filledUv0 = ImVec2(0.0f, 0.0f);
    split.filledUv1 = ImVec2(fraction, 1.0f);
    // The outline starts where the filled part ends and uses the rest of the texture. Fraction
    // 0.25 of a 360-wide fit gives 90 filled and 270 outline from x + 90, split at u = 0.25.
    split.outlineOffset = ImVec2(fit.offset.x + fraction * fit.size.x, fit.offset.y);
    split.outlineSize = ImVec2((1.0f - fraction) * fit.size.x, fit.size.y);
    split.outlineUv0 = ImVec2(fraction, 0.0f);
    split.outlineUv1 = ImVec2(1.0f, 1.0f);
    return split;
}

void drawCenteredLogo()
{
    TextureVK* logo = getInterfaceElements().logoImage.get();
    const float aspect = shownAspect(logo);
    if (aspect <= 0.0f)
        return;
    const FittedImage fit = fitImage(ImGui::GetContentRegionAvail(), aspect);
    drawImageAt(*logo, ImGui::GetCursorPos(), fit.offset, fit.size, ImVec2(0, 0), ImVec2(1, 1));
}

void drawSplitImage(float fraction)
{
    MinimalResources& resources = getMinimalResources();
    TextureVK* outline = resources.loadingLogoOutlineImage.get();
    TextureVK* filled = resources.loadingLogoFilledImage.get();
    const float aspect = shownAspect(outline);
    if (aspect <= 0.0f)
        return;
    const SplitImage split = splitImage(ImGui::GetContentRegionAvail(), aspect, fraction);
    const ImVec2 origin = ImGui::GetCursorPos();
    // Without a filled logo that can be shown, only the outline's remaining part is drawn.
    if (shownAspect(filled) > 0.0f)
        drawImageAt(*filled, origin, split.filledOffset, split.filledSize, split.filledUv0, split.filledUv1);
    drawImageAt(*outline, origin, split.outlineOffset, split.outlineSize, split.outlineUv0, split.outlineUv1);
}
