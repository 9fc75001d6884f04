#include "plugin/EngineSetUp.h"

#include "app/Setup.h"

bool setUpEngine(const std::filesystem::path& root)
{
    return runSetup(root.string());
}
