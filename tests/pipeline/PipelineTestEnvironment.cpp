// The operations load their meshes from the runtime root and read project
// parameters: both are set up once for the whole executable.

#include "core/Paths.h"
#include "parameters/ParameterManagers.h"

#include <gtest/gtest.h>

namespace {

class PipelineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setupPaths(GLIMMERDROME_TEST_ROOT);
        createParameterManagers();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

} // namespace
