#include "plugin/EngineSetUp.h"

#include "app/Setup.h"
#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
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
// status is unknown here: a stuck warm-up or render makes it a failure.
void endEngineAtExit()
{
    RenderMutex& mutex = renderMutex();
    // exit() inside a render or with the interface open: nothing else of
    // ours runs while this thread holds the lock.
    if (!mutex.heldByThisThread() && !mutex.tryLockFor(graphicsEndBound)) {
        // The holder may be inside a queue submission: no Vulkan call.
        sendMessage(Error, "Glimmerdrome",
                    "A host render held the render lock for more than " + std::to_string(graphicsEndBound.count()) +
                        " s at exit; the program ends without its exit handlers.");
        endProcessNow(EXIT_FAILURE);
    }
    // Kept held: a render that waits for the lock would run while this
    // thread destroys what it reads. The process ends with them waiting.
    endEngine(EXIT_FAILURE);
}

void installEngineEnd()
{
    static std::once_flag installed;
    if (getDevice() == VK_NULL_HANDLE)
        return;
    std::call_once(installed, [] { std::atexit(endEngineAtExit); });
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
