#pragma once
// The few pictures of the early screens (licence, letter, loading screen),
// embedded in the program. They exist only while set-up runs: the end of a
// successful set-up releases them.

#include <memory>

class TextureVK;

struct MinimalResources {
    MinimalResources();

    // A sunset over water behind the early screens.
    std::shared_ptr<TextureVK> backgroundImage;
    // The loading bar: the logo with an outlined box (the part still to load,
    // its aspect ratio sizes the bar) and with a filled box (the part loaded).
    std::shared_ptr<TextureVK> loadingLogoOutlineImage;
    std::shared_ptr<TextureVK> loadingLogoFilledImage;
    // Aged paper with a faint logo behind the letter.
    std::shared_ptr<TextureVK> letterPaperImage;
    // The interface-scale widget of the early screens.
    std::shared_ptr<TextureVK> increaseScaleIcon;
    std::shared_ptr<TextureVK> decreaseScaleIcon;
    std::shared_ptr<TextureVK> resetScaleIcon;
    std::shared_ptr<TextureVK> savePreferencesGearIcon;
    // The letter's button, without and with a response to send.
    std::shared_ptr<TextureVK> letterContinueIcon;
    std::shared_ptr<TextureVK> letterSendIcon;

    bool destroyed = false;
};

// Made on first use. Once released, every call reports it and returns the
// set with its pointers empty.
MinimalResources& getMinimalResources();
// Lets go of every picture of the set (each is freed when no one else holds
// it) and marks the set released.
void destroyMinimalResources(MinimalResources& resources);
