#include "plugin/EngineSetUp.h"

#include "pipeline/EngineBringUp.h"

bool setUpEngine(const std::filesystem::path& root)
{
    return bringUpEngine(root);
}
