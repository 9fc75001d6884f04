/*
 * Builds the interface preferences in the constructor's initialiser list, passing each new
 * parameter through addParameter and keeping what it returns in the matching member, then attaches
 * help text to eleven of them. The other nine keep an empty description.
 */
#include "parameters/GuiParameterManager.h"

// defaultFlags is declared before every parameter member, so it already holds NoRender when these
// initialisers read it; moving it below them in the header would read it uninitialised. Members
// are set in declaration order, which also fixes the order of registration.
GuiParameterManager::GuiParameterManager()
    : ParameterManager("Interface Parameters"),
      preferredGpu(addParameter(
          makeParameter<std::string>("Preferred GPU", "", ParameterFlags::NoRender | ParameterFlags::ReadOnlyText))),
      showLetters(addParameter(makeParameter("Show Letters", true, defaultFlags))),
      letterCountdownDuration(addParameter(makeParameter("Letter Countdown Duration", 120, 5, 500, defaultFlags))),
      selectedBackgroundId(addParameter(makeParameter("Selected Background ID", 0, 0, 99, defaultFlags))),
      displayImageAspectRatio(addParameter(makeParameter("Display Image Aspect Ratio", Widescreen, defaultFlags))),
      showImageMagnifier(addParameter(makeParameter("Show Image Magnifier", true, defaultFlags))),
      imageMagnifierSize(addParameter(makeParameter("Image Magnifier Size", 0.5f, 0.2f, 1.0f, defaultFlags))),
      imageMagnifierZoom(addParameter(makeParameter("Image Magnifier Zoom", 0.5f, 0.0f, 0.9f, defaultFlags))),
      interfaceScale(addParameter(makeParameter("Interface Scale", 1.0f, 0.5f, 2.0f, defaultFlags))),
      displayTextureDebugInfo(addParameter(
          makeParameter("Display Texture Debug Info", false, defaultFlags | ParameterFlags::NotSearched))),
      interfaceColor(addParameter(
          makeParameter("Interface Color", Color(0.4f, 0.0f, 1.0f, 1.0f), defaultFlags | ParameterFlags::HueOnly))),
      favoriteColor(addParameter(makeParameter("Favorite Color", Color(1.0f, 81.0f / 255.0f, 46.0f / 255.0f, 1.0f),
                                               defaultFlags | ParameterFlags::HueOnly))),
      selectedStage(addParameter(makeParameter("Selected Stage", StageCamera, defaultFlags))),
      presetBrowserMode(addParameter(makeParameter("Preset Browser Mode", SingleGhosts, defaultFlags))),
      darkTitleBar(addParameter(makeParameter("Dark Title Bar", true, defaultFlags))),
      highBitDepth(addParameter(makeParameter("High Bit Depth", false, 0))),
      tonemappingMaximum(addParameter(makeParameter("Tonemapping Maximum", 3.0f, 0.0f, 10.0f, defaultFlags))),
      enableValidationLayers(addParameter(makeParameter("Enable Validation Layers", false, defaultFlags))),
      verticalMode(addParameter(makeParameter("Vertical Mode", false, defaultFlags))),
      ghostSelectionColumns(addParameter(makeParameter("Ghost Selection Columns", 3, 1, 5, defaultFlags)))
{
    // Preferred GPU starts as an empty string and is flagged ReadOnlyText besides NoRender; the
    // text points users to another window to choose it.
    preferredGpu->setDescription(
        "Preferred GPU for rendering. Choose a device from the 'Rendering Devices' window.");
    showLetters->setDescription("Occasionally the Glimmerdrome team sends letters to users. Turn this off if you "
                                "don't want to display them at startup.");
    // The countdown defaults to 120 within a range of 5 to 500, and this text gives the unit as
    // seconds.
    letterCountdownDuration->setDescription(
        "Letters are only displayed for a limited duration to prevent a locking situation. This value defines how "
        "long a letter is displayed before continuing (in seconds).");
    displayImageAspectRatio->setDescription("The format in which images are displayed in the interface. Choose the "
                                            "one that matches your monitor best.");
    showImageMagnifier->setDescription(
        "When enabled, hovering over most images in the interface will reveal a magnified view of that area.");
    // The scale range of 0.5 to 2.0 matches the two monitor cases the text names, with 1.0 as
    // default.
    interfaceScale->setDescription("Will resize all interface elements by the given factor. 1.0 is meant for "
                                   "Full-HD monitors, 2.0 for 4K monitors.");
    // Both colours carry HueOnly besides NoRender.
    interfaceColor->setDescription("Theme of the interface. Choose a color that you like.");
    favoriteColor->setDescription("Color used to highlight parameters which are marked as favorites.");
    // High Bit Depth was created with flags 0, so unlike the others a change to it sets
    // renderRequested.
    highBitDepth->setDescription("Choose whether the pipeline operates in 16 or 32 bit depth. 32 bit depth might "
                                 "create more accurate results but requires much more memory.");
    enableValidationLayers->setDescription(
        "Enable validation layers for debugging purposes. This will slow down the application");
    tonemappingMaximum->setDescription(
        "Changes where the tonemapping functions graph ends. Only for plotting purposes.");
}
