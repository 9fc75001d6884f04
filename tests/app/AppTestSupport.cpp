/*
 * Gives each test its own runtime root under the test output folder, brings the engine up on it
 * without the set-up screens, and reads the message list back as plain values. The message helpers
 * take a count recorded before a step, so a test compares only what that step sent.
 */
#include "AppTestSupport.h"

#include "core/Messages.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace apptest {

namespace fs = std::filesystem;

fs::path makeTestRoot(const roottest::RuntimeRootOptions& options)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path root = fs::path(GLIMMERDROME_TEST_OUTPUT) / "app" / "roots" / info->test_suite_name() / info->name();
    roottest::makeRuntimeRoot(root, options);
    return root;
}

void useRoot(const fs::path& root)
{
    bringUpPaths(root);
    bringUpParameters(true);
    setupImGui();
    applyInterfaceStyle();
}

std::vector<Sent> messagesSince(size_t first)
{
    std::vector<Sent> sent;
    // Copying level, title and text into Sent values lets tests compare whole lists with == and
    // print them on failure.
    const auto messages = getMessages();
    for (size_t i = first; i < messages.size(); ++i)
        sent.push_back({messages[i]->getLevel(), messages[i]->getTitle(), messages[i]->getText()});
    return sent;
}

std::vector<Sent> messagesTitled(size_t first, const std::string& title)
{
    std::vector<Sent> sent;
    // messagesSince returns a new vector, so moving out of it leaves the stored messages
    // untouched.
    for (Sent& s : messagesSince(first)) {
        if (s.title == title)
            sent.push_back(std::move(s));
    }
    return sent;
}

void clearOverrideNames()
{
    // The manager and its sub-parameters are dereferenced without checks: the parameters must have
    // been brought up first, as useRoot does.
    PipelineParameterManager& project = *pipelineParameterManager;
    for (const auto& name : {project.overrideBackgroundTextureName, project.camera->overrideLensTextureName,
             project.flareGeneration->overrideFlareName, project.flaremap->overrideFlaremapName,
             project.lensDirt->generator->overrideLensDirtName,
             project.lensDirt->defocus->overrideLensDirtDefocusName})
        name->setValueUnrecorded("");
}

void pushQuitEvent()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

} // namespace apptest
