#pragma once
// The one view of a texture in the interface: fitted into a box of the
// display aspect ratio over the chosen interface background, framed, with a
// save icon, a mip-map badge, a size caption, a format badge, a magnifier
// tooltip, flare placement by click or drag, and a click result so that the
// view can serve as a button. Flags leave parts out.

#include <imgui.h>

#include <memory>
#include <vector>

class TextureVK;

enum TextureViewFlags : int {
    TextureViewNoSaveIcon = 0x1,       // no save icon and no mip-map badge
    TextureViewNoCaption = 0x2,        // no "W x H" caption
    TextureViewNaturalSize = 0x4,      // the image at its own aspect, no box, background or frame
    TextureViewWhiteFrame = 0x10,
    TextureViewRedFrame = 0x20,        // wins over the white frame
    TextureViewLitClickArea = 0x40,    // the click area lights up while hovered or held
    TextureViewImageClickArea = 0x80,  // the click area is the image, not the box; places the flare
    TextureViewNoMagnifier = 0x100,
    TextureViewPlaceFlare = 0x400,
};

// Where the parts of a view go, relative to its top-left corner.
struct TextureViewLayout {
    ImVec2 box;         // W x G, or the image itself at natural size
    ImVec2 imageOffset; // the image inside the box
    ImVec2 imageSize;   // iw x ih
};

// width: the view's width; aspect: the box's width-to-height ratio.
TextureViewLayout textureViewLayout(float textureWidth, float textureHeight, float width, float aspect,
    bool naturalSize);

// The square of the displayed image that the magnifier shows, in UV: of side
// min(side, iw, ih) in view pixels, centred on the pointer and kept inside
// the image.
struct MagnifierRegion {
    ImVec2 uv0;
    ImVec2 uv1;
};
MagnifierRegion magnifierRegion(ImVec2 pointerInImage, ImVec2 imageSize, float side);

// The background of views at "Selected Background ID" in backgrounds, or the
// missing icon for an index outside them. An index that leaves the range is
// reported once, and again only after it was in range in between.
std::shared_ptr<TextureVK> interfaceBackground(const std::vector<std::shared_ptr<TextureVK>>& backgrounds, int index);

// Draws the view at the cursor; width 0 takes the available width. True in
// the frame in which its click area was clicked; false for a missing,
// failed or empty texture, which draw nothing but a note for the empty one.
bool displayTexture(TextureVK* texture, float width, int flags);
