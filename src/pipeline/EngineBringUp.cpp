#include "pipeline/EngineBringUp.h"

#include "core/AppState.h"
#include "core/Paths.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"
#include "persistence/Templates.h"

bool bringUpEngine(const std::filesystem::path& root, const EngineBringUpOptions& options)
{
    setupPaths(root);
    if (!verifyPaths())
        return false;
    createParameterManagers();
    // Preferences read after the device was made would not describe it.
    if (getDevice() == VK_NULL_HANDLE)
        loadPreferences();
    if (options.enableValidationLayers)
        guiParameterManager->enableValidationLayers->value = true;
    if (options.highBitDepth)
        guiParameterManager->highBitDepth->value = *options.highBitDepth;
    if (!setupGraphics(readGraphicsPreferences()))
        return false;
    loadTemplates();
    getAppState().setupDone = true;
    return true;
}

GraphicsPreferences readGraphicsPreferences()
{
    createParameterManagers();
    const GuiParameterManager& gui = *guiParameterManager;
    return {gui.preferredGpu->value, gui.enableValidationLayers->value, gui.highBitDepth->value};
}
