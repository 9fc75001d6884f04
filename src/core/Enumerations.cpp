/*
 * Display names for each parameter enumeration, one overload per type. Each list must hold exactly
 * one name per enumerator, at the enumerator's position.
 */
#include "core/Enumerations.h"

std::vector<std::string> enumerationNames(DispersionType)
{
    // Nine names for the nine DispersionType values; AngledCross shows as "Angled Cross".
    return {"Radial", "Horizontal", "Left", "Right", "Vertical", "Up", "Down", "Cross", "Angled Cross"};
}
std::vector<std::string> enumerationNames(GhostMultiplicityType) { return {"Single", "Multiple"}; }
std::vector<std::string> enumerationNames(GhostMirrorMode)
{
    return {"No Mirror", "Mirror X", "Mirror Y", "Mirror Diagonally"};
}
std::vector<std::string> enumerationNames(MultiGhostMirrorAxis) { return {"Center", "Horizontal"}; }
std::vector<std::string> enumerationNames(GhostGradientType) { return {"Radial", "Bilinear"}; }
std::vector<std::string> enumerationNames(PrecisionType) { return {"Minimum", "Quarter", "Half", "Full"}; }
std::vector<std::string> enumerationNames(ImageExtensionType) { return {"Clip", "Repeat", "Extend", "Mirror"}; }
std::vector<std::string> enumerationNames(OutputSelection)
{
    // Eleven names, from OutputBackground to OutputComposite; several differ from their
    // enumerators, such as OutputLensDirtDefocus shown as "Lens Dirt Defocus".
    return {"Background",          "Camera",     "Flare",  "Flaremap",       "Glow",     "Lens Dirt Generator",
            "Lens Dirt Kernel",    "Lens Dirt Defocus",    "Ghosts", "Selected Ghost", "Composite"};
}
std::vector<std::string> enumerationNames(FlaremapGenerationMode) { return {"Custom", "Generate From Background"}; }
std::vector<std::string> enumerationNames(GlimmerdromeStage)
{
    // Eight names for eight stages; StageFlareGeneration shows as "Flare Generation".
    return {"Background", "Camera", "Flare Generation", "Flaremap", "Glow", "Lens Dirt", "Ghosts", "Composite"};
}
std::vector<std::string> enumerationNames(PresetBrowserMode) { return {"Single Ghosts", "Ghost Groups"}; }
std::vector<std::string> enumerationNames(DisplayImageAspectRatio)
{
    return {"Fullscreen", "Widescreen", "Ultra Widescreen"};
}
std::vector<std::string> enumerationNames(GhostSettingsTab)
{
    // Twelve names, TabGeneral through TabDispersion.
    return {"General", "Multi",   "Outside Mask", "Dynamic Mask", "Inside Mask", "Black Hole",
            "Center Lines", "Polar", "Gradient", "Appearance", "Transform", "Dispersion"};
}
