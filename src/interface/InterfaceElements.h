#pragma once
// The interface's icon set: white pictures on a transparent ground (the
// "off" icon of a pair the same picture in dark grey), embedded in the
// program. Every icon is a texture with mip levels so that it stays smooth at
// every interface scale. An icon whose picture does not decode is a failed
// texture, which draws nothing.

#include <memory>
#include <vector>

class TextureVK;

struct InterfaceElements {
    InterfaceElements();

    // Icons are 128 x 128 unless said otherwise.
    // question mark: stands in for any texture that does not exist
    std::shared_ptr<TextureVK> missingIcon;
    // green check: the program works fine; the device in use
    std::shared_ptr<TextureVK> statusOkIcon;
    // yellow warning triangle: status at warning level
    std::shared_ptr<TextureVK> statusWarningIcon;
    // red circle with a cross: status at error level; stop editing; close
    std::shared_ptr<TextureVK> statusErrorIcon;
    // shield with a person: feedback carries no personal data
    std::shared_ptr<TextureVK> privacyIcon;
    // white envelope
    std::shared_ptr<TextureVK> lettersOnIcon;
    // dark envelope
    std::shared_ptr<TextureVK> lettersOffIcon;
    // chain: a linked pair connected
    std::shared_ptr<TextureVK> linkedIcon;
    // broken chain: a linked pair not connected
    std::shared_ptr<TextureVK> unlinkedIcon;
    // rainbow
    std::shared_ptr<TextureVK> dispersionOnIcon;
    // dark rainbow
    std::shared_ptr<TextureVK> dispersionOffIcon;
    // eye
    std::shared_ptr<TextureVK> visibleIcon;
    // crossed-out eye
    std::shared_ptr<TextureVK> hiddenIcon;
    // two sheets with a plus
    std::shared_ptr<TextureVK> duplicateIcon;
    // waste bin
    std::shared_ptr<TextureVK> deleteIcon;
    // plus
    std::shared_ptr<TextureVK> addIcon;
    // open folder
    std::shared_ptr<TextureVK> folderIcon;
    // ring overlapped by a hexagon
    std::shared_ptr<TextureVK> dynamicMaskOnIcon;
    std::shared_ptr<TextureVK> dynamicMaskOffIcon;
    // tray with a down arrow
    std::shared_ptr<TextureVK> saveIcon;
    // ghost in a hexagon
    std::shared_ptr<TextureVK> generateGhostsOnIcon;
    std::shared_ptr<TextureVK> generateGhostsOffIcon;
    // red heart
    std::shared_ptr<TextureVK> favoriteOnIcon;
    // dark heart
    std::shared_ptr<TextureVK> favoriteOffIcon;
    // circular arrow
    std::shared_ptr<TextureVK> resetIcon;
    // check mark: a bool that is on
    std::shared_ptr<TextureVK> checkOnIcon;
    // cross: a bool that is off
    std::shared_ptr<TextureVK> checkOffIcon;
    // magnifying glass
    std::shared_ptr<TextureVK> magnifierOnIcon;
    std::shared_ptr<TextureVK> magnifierOffIcon;
    // double arrow
    std::shared_ptr<TextureVK> interpolateOnIcon;
    std::shared_ptr<TextureVK> interpolateOffIcon;
    // chain of hexagons
    std::shared_ptr<TextureVK> multiGhostIcon;
    // circle in a square
    std::shared_ptr<TextureVK> insideMaskOnIcon;
    std::shared_ptr<TextureVK> insideMaskOffIcon;
    // ring
    std::shared_ptr<TextureVK> outsideMaskOnIcon;
    std::shared_ptr<TextureVK> outsideMaskOffIcon;
    // right arrow: direction of a change
    std::shared_ptr<TextureVK> arrowRightIcon;
    // left arrow
    std::shared_ptr<TextureVK> arrowLeftIcon;
    // white square with soft corners, drawn tinted with a colour (512 x 512)
    std::shared_ptr<TextureVK> swatchIcon;
    // ring with an orbit
    std::shared_ptr<TextureVK> blackHoleOnIcon;
    std::shared_ptr<TextureVK> blackHoleOffIcon;
    // radial burst
    std::shared_ptr<TextureVK> centerLinesOnIcon;
    std::shared_ptr<TextureVK> centerLinesOffIcon;
    // two documents
    std::shared_ptr<TextureVK> copyIcon;
    // "ALL" over a down arrow
    std::shared_ptr<TextureVK> saveAllIcon;
    // stacked layers
    std::shared_ptr<TextureVK> combineOnIcon;
    std::shared_ptr<TextureVK> combineOffIcon;
    // picture: the override flags
    std::shared_ptr<TextureVK> overrideOnIcon;
    std::shared_ptr<TextureVK> overrideOffIcon;
    // monitor with an arrow
    std::shared_ptr<TextureVK> setOutputIcon;
    // padlock: a stage the output does not run
    std::shared_ptr<TextureVK> stageLockedIcon;
    // two circular arrows
    std::shared_ptr<TextureVK> reloadIcon;
    // paper plane
    std::shared_ptr<TextureVK> sendIcon;
    // floppy disk
    std::shared_ptr<TextureVK> savePreferencesIcon;
    // open circular arrow
    std::shared_ptr<TextureVK> polarOnIcon;
    std::shared_ptr<TextureVK> polarOffIcon;
    // two arrows shrinking a frame: a texture with mip levels
    std::shared_ptr<TextureVK> mipmapsIcon;
    // moon
    std::shared_ptr<TextureVK> darkTitleBarOnIcon;
    std::shared_ptr<TextureVK> darkTitleBarOffIcon;
    // gear
    std::shared_ptr<TextureVK> preferencesIcon;
    // window with panes
    std::shared_ptr<TextureVK> resolutionIcon;
    // binoculars
    std::shared_ptr<TextureVK> tourIcon;
    // yellow star
    std::shared_ptr<TextureVK> preferredDeviceIcon;
    // dark star
    std::shared_ptr<TextureVK> notPreferredDeviceIcon;
    // the product logo (1024 x 512)
    std::shared_ptr<TextureVK> logoImage;
    // camera
    std::shared_ptr<TextureVK> renderPreviewsIcon;
    // ghost figure: ghost outputs without a ghost; a preset without a preview
    std::shared_ptr<TextureVK> noGhostImage;
    // left chevron on a bar (64 x 256): drop before a ghost
    std::shared_ptr<TextureVK> dropBeforeIcon;
    // right chevron on a bar (64 x 256): drop after a ghost
    std::shared_ptr<TextureVK> dropAfterIcon;
    // gear with a ghost
    std::shared_ptr<TextureVK> ghostGeneralIcon;
    // globe (116 x 116)
    std::shared_ptr<TextureVK> transformIcon;
    // colour wheel
    std::shared_ptr<TextureVK> appearanceIcon;
    // mirrored panels
    std::shared_ptr<TextureVK> preventTilingOnIcon;
    std::shared_ptr<TextureVK> preventTilingOffIcon;
    // gradient hexagon
    std::shared_ptr<TextureVK> gradientOnIcon;
    std::shared_ptr<TextureVK> gradientOffIcon;
    // green "8" badge
    std::shared_ptr<TextureVK> depth8Icon;
    // blue "16" badge
    std::shared_ptr<TextureVK> depth16Icon;
    // red "32" badge
    std::shared_ptr<TextureVK> depth32Icon;
    // tour pointers (256 x 256, as are the tour buttons)
    std::shared_ptr<TextureVK> tourArrowLeftIcon;
    std::shared_ptr<TextureVK> tourArrowRightIcon;
    std::shared_ptr<TextureVK> tourArrowUpLeftIcon;
    std::shared_ptr<TextureVK> tourArrowUpRightIcon;
    std::shared_ptr<TextureVK> tourArrowDownRightIcon;
    // double chevron left
    std::shared_ptr<TextureVK> tourPreviousIcon;
    // double chevron right
    std::shared_ptr<TextureVK> tourNextIcon;
    // red cross
    std::shared_ptr<TextureVK> tourCloseIcon;
    // file-operation notice (256 x 256): down arrow onto a line
    std::shared_ptr<TextureVK> savedIcon;
    // the same with a warning badge
    std::shared_ptr<TextureVK> saveFailedIcon;
    // open folder
    std::shared_ptr<TextureVK> loadedIcon;
    // open folder with a warning badge
    std::shared_ptr<TextureVK> loadFailedIcon;

    struct Named {
        const char* name;
        std::shared_ptr<TextureVK> texture;
    };
    // Every member in declaration order, for views of the whole set.
    std::vector<Named> inOrder() const;
};

// Made on first use; lives until the process ends.
InterfaceElements& getInterfaceElements();
