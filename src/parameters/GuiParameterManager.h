#pragma once
// The interface preferences: one flat group, saved to the preferences file.
// All but "High Bit Depth" leave the render request alone when changed.

#include "parameters/ParameterManager.h"

class GuiParameterManager : public ParameterManager {
public:
    GuiParameterManager();

    int defaultFlags = ParameterFlags::NoRender;
    ParameterPtr<std::string> preferredGpu;
    ParameterPtr<bool> showLetters;
    ParameterPtr<int> letterCountdownDuration;
    ParameterPtr<int> selectedBackgroundId;
    ParameterPtr<DisplayImageAspectRatio> displayImageAspectRatio;
    ParameterPtr<bool> showImageMagnifier;
    ParameterPtr<float> imageMagnifierSize;
    ParameterPtr<float> imageMagnifierZoom;
    ParameterPtr<float> interfaceScale;
    ParameterPtr<bool> displayTextureDebugInfo;
    ParameterPtr<Color> interfaceColor;
    ParameterPtr<Color> favoriteColor;
    ParameterPtr<GlimmerdromeStage> selectedStage;
    ParameterPtr<PresetBrowserMode> presetBrowserMode;
    ParameterPtr<bool> darkTitleBar;
    ParameterPtr<bool> highBitDepth;
    ParameterPtr<float> tonemappingMaximum;
    ParameterPtr<bool> enableValidationLayers;
    ParameterPtr<bool> verticalMode;
    ParameterPtr<int> ghostSelectionColumns;
};
