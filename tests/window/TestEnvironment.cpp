/*
 * Implements the helpers shared by the window tests and registers a gtest environment that calls
 * installInterfaceSetup before the tests run. messageTexts filters getMessages() by title and
 * keeps their order. Each ScratchFolder makes a folder with a random name under the test output
 * directory and removes it, with everything inside, when destroyed.
 */
#include "TestEnvironment.h"

#include "interface/InterfaceWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

// The engine is up before any environment runs (EngineTestMain.cpp); the
// interface comes up on it here.
class InterfaceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { installInterfaceSetup(); }
};

// gtest takes ownership of the environment; binding the result to a namespace-scope constant makes
// the call run during static initialisation.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new InterfaceEnvironment);

} // namespace

std::vector<std::string> messageTexts(const std::string& title)
{
    std::vector<std::string> texts;
    for (const auto& message : getMessages()) {
        if (message->getTitle() == title)
            texts.push_back(message->getText());
    }
    return texts;
}

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    // The random suffix keeps folders of different instances and runs apart.
    path_ = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "window" / ("scratch-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    // The error_code overload means a failed removal in the destructor is ignored instead of
    // throwing.
    std::filesystem::remove_all(path_, error);
}

std::filesystem::path ScratchFolder::file(const std::string& relative, const std::string& content) const
{
    std::filesystem::path path = path_ / relative;
    // Parent folders of a nested name are made first; binary mode writes content with no newline
    // conversion.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::filesystem::path ScratchFolder::folder(const std::string& relative) const
{
    std::filesystem::path path = path_ / relative;
    std::filesystem::create_directories(path);
    return path;
}
