// The engine is brought up before any test environment runs, the way the
// application's set-up does it, so that the parameter catalogues are made
// with the paths in place (the initial ghost group is read from the presets).
// The GPU fixture then finds the device up and counts validation messages.
// The program leaves through the engine's end.

#include "core/Messages.h"
#include "pipeline/EngineBringUp.h"

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << "message box " << caption << ": " << text << "\n";
    });
    EngineBringUpOptions options;
    options.enableValidationLayers = true;
    if (!bringUpEngine(GLIMMERDROME_TEST_ROOT, options)) {
        std::cerr << "the engine could not be brought up: run the tests under xvfb-run\n";
        return 1;
    }
    return endEngine(RUN_ALL_TESTS());
}
