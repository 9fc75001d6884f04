#include "plugin/EngineSetUp.h"

#include "app/Setup.h"
#include "gpu/VulkanContext.h"
#include "gpu/Window.h"
#include "pipeline/EngineBringUp.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/RenderLock.h"

#include <cstdlib>
#include <mutex>

namespace {

// The host decides when the process exits; the engine stays until then and
// ends first, with no host render running during its end. The host's exit
// status is unknown here: a stuck warm-up makes it a failure.
void installEngineEnd()
{
    static std::once_flag installed;
    if (getDevice() == VK_NULL_HANDLE)
        return;
    std::call_once(installed, [] {
        std::atexit([] {
            std::lock_guard lock(renderMutex());
            endEngine(EXIT_FAILURE);
        });
    });
}

} // namespace

bool setUpEngine(const std::filesystem::path& root)
{
    const bool done = runSetup(root.string());
    installEngineEnd();
    // The host's set-up thread may render later; only an open interface
    // shows result windows.
    releaseWindowThread();
    if (done)
        publishRegistrationValues();
    return done;
}
