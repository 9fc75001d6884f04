/*
 * Shared set-up for the demo programs. startDemo sends message boxes to stderr, counts validation
 * warnings and errors, and brings the engine up with validation on. applyDemoStyle fixes the
 * interface look. takeScreenshot runs ImageMagick's import while a draw callback from the caller
 * keeps frames coming.
 */
#include "DemoSupport.h"

#include "core/Messages.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"

#include <imgui.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>

extern char** environ;

namespace {

// Count of validation messages of warning or error severity since startDemo set its observer;
// demoValidationProblems reads it.
std::atomic<int> validationProblems{0};

} // namespace

void applyDemoStyle()
{
    // The managers must exist before guiParameterManager is dereferenced.
    createParameterManagers();
    GuiParameterManager& gui = *guiParameterManager;
    gui.interfaceScale->value = 1.0f;
    gui.interfaceColor->value = gui.interfaceColor->defaultValue;
    applyInterfaceStyle();
}

bool startDemo()
{
    // Both sinks are set before bring-up, so messages raised during it already reach stderr.
    setMessageBoxSink([](const std::string& text, const std::string&, int) { std::fprintf(stderr, "box: %s\n", text.c_str()); });
    setValidationObserver([](VkDebugUtilsMessageSeverityFlagBitsEXT severity, const std::string& text) {
        if (severity & (VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)) {
            ++validationProblems;
            std::fprintf(stderr, "validation: %s\n", text.c_str());
        }
    });
    installInterfaceSetup();
    EngineBringUpOptions options;
    options.enableValidationLayers = true;
    if (!bringUpEngine(GLIMMERDROME_DEFAULT_ROOT, options)) {
        std::fprintf(stderr, "engine set-up failed (is DISPLAY set?)\n");
        return false;
    }
    return true;
}

int demoValidationProblems()
{
    return validationProblems;
}

bool takeScreenshot(const std::string& path, const std::function<void()>& drawFrame)
{
    const char* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        std::fprintf(stderr, "could not start import (imagemagick)\n");
        return false;
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while import is still running, so frames keep being drawn
    // until it exits.
    while (waitpid(child, &status, WNOHANG) == 0)
        drawFrame();
    // An import killed by a signal, or one that exits non-zero, counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
