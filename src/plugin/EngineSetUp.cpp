#include "plugin/EngineSetUp.h"

#include "app/Setup.h"
#include "gpu/Window.h"
#include "plugin/ParameterRegistration.h"

bool setUpEngine(const std::filesystem::path& root)
{
    const bool done = runSetup(root.string());
    // The host's set-up thread may render later; only an open interface
    // shows result windows.
    releaseWindowThread();
    if (done)
        publishRegistrationValues();
    return done;
}
