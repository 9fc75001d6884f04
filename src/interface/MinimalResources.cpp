/*
 * Builds the early screens' textures from embedded images once, on first request, and releases
 * them on demand. After release the set stays reachable but empty, and each later request raises
 * an error popup.
 */
#include "interface/MinimalResources.h"

#include "assets/EmbeddedImages.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"

namespace {

std::shared_ptr<TextureVK> picture(const EmbeddedResource& image, bool mipmapped, const char* name)
{
    auto texture = std::make_shared<TextureVK>(image, mipmapped);
    texture->setTag(std::string("Minimal Resource - ") + name);
    return texture;
}

} // namespace

// Only the filled loading logo and the letter paper are made without mipmaps; all the others are
// mipmapped.
MinimalResources::MinimalResources()
    : backgroundImage(picture(embeddedImages::backgroundImage(), true, "backgroundImage")),
      loadingLogoOutlineImage(picture(embeddedImages::loadingLogoOutlineImage(), true, "loadingLogoOutlineImage")),
      loadingLogoFilledImage(picture(embeddedImages::loadingLogoFilledImage(), false, "loadingLogoFilledImage")),
      letterPaperImage(picture(embeddedImages::letterPaperImage(), false, "letterPaperImage")),
      increaseScaleIcon(picture(embeddedImages::increaseScaleIcon(), true, "increaseScaleIcon")),
      decreaseScaleIcon(picture(embeddedImages::decreaseScaleIcon(), true, "decreaseScaleIcon")),
      resetScaleIcon(picture(embeddedImages::resetScaleIcon(), true, "resetScaleIcon")),
      savePreferencesGearIcon(picture(embeddedImages::savePreferencesGearIcon(), true, "savePreferencesGearIcon")),
      letterContinueIcon(picture(embeddedImages::letterContinueIcon(), true, "letterContinueIcon")),
      letterSendIcon(picture(embeddedImages::letterSendIcon(), true, "letterSendIcon"))
{
}

MinimalResources& getMinimalResources()
{
    // Allocated once and never deleted, so no destructor runs for it at exit and the reference
    // stays valid for the whole run. The local static is initialised once, even across threads.
    static auto& resources = *new MinimalResources;
    if (resources.destroyed)
        sendMessage(ErrorPopup, "Minimal Resources", "Minimal Resources were destroyed.");
    return resources;
}

void destroyMinimalResources(MinimalResources& resources)
{
    sendMessage(Debug, "Minimal Resources", "Minimal Resources are now destroyed.");
    // The members are listed by hand: a picture added to the struct must also be added here, or it
    // is never released.
    for (std::shared_ptr<TextureVK>* member :
         {&resources.backgroundImage, &resources.loadingLogoOutlineImage, &resources.loadingLogoFilledImage,
          &resources.letterPaperImage, &resources.increaseScaleIcon, &resources.decreaseScaleIcon,
          &resources.resetScaleIcon, &resources.savePreferencesGearIcon, &resources.letterContinueIcon,
          &resources.letterSendIcon})
        member->reset();
    resources.destroyed = true;
}
