#include "pipeline/EngineBringUp.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/HelperThreads.h"
#include "core/Paths.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/KeptPipelineFile.h"
#include "gpu/MeshSet.h"
#include "gpu/PipelineCacheVK.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"
#include "persistence/Templates.h"
#include "pipeline/TextureRegistries.h"

bool bringUpEngine(const std::filesystem::path& root, const EngineBringUpOptions& options)
{
    if (!bringUpPaths(root))
        return false;
    bringUpParameters(false);
    if (options.enableValidationLayers)
        guiParameterManager->enableValidationLayers->value = true;
    if (options.highBitDepth)
        guiParameterManager->highBitDepth->value = *options.highBitDepth;
    if (!bringUpGraphics())
        return false;
    loadTemplates();
    getAppState().setupDone = true;
    return true;
}

bool bringUpPaths(const std::filesystem::path& root)
{
    setupPaths(root);
    return verifyPaths();
}

void bringUpParameters(bool alwaysReadPreferences)
{
    createParameterManagers();
    if (alwaysReadPreferences || getDevice() == VK_NULL_HANDLE)
        loadPreferences();
}

bool bringUpGraphics()
{
    if (!setupGraphics(readGraphicsPreferences()))
        return false;
    // The program, the plug-in and the tools all compile through the kept cache.
    openPipelineCache(configDirectory / keptPipelineFileName, writeFileAtomically);
    // Parsing the mesh files and decoding the default input images are the
    // first render's longest waits that need no device; they run while the
    // rest of the set-up goes on.
    getMeshSet().startReading();
    startReadingInputTextures();
    return true;
}

int endEngine(int exitStatus)
{
    if (getDevice() == VK_NULL_HANDLE)
        return exitStatus;
    endHelperThreadWrites();
    getMeshSet().finishReading();
    finishReadingInputTextures();
    endGraphics(exitStatus);
    return exitStatus;
}

GraphicsPreferences readGraphicsPreferences()
{
    createParameterManagers();
    const GuiParameterManager& gui = *guiParameterManager;
    return {gui.preferredGpu->value, gui.enableValidationLayers->value, gui.highBitDepth->value};
}
