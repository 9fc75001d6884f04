/*
 * Builds a fresh root per test name under the test output folder: either a bare bin/ or a full
 * runtime root with validation preferences, then a copy of the built plug-in file, and optionally
 * a folder standing where the licence marker goes.
 */
#include "TestRoot.h"

#include "PluginFile.h"

#include "support/RuntimeRoot.h"

namespace testhost {

namespace fs = std::filesystem;

fs::path buildRoot()
{
    return roottest::buildRoot();
}

fs::path makeTestRoot(const std::string& name, const TestRootOptions& options)
{
    fs::path root = fs::path(GLIMMERDROME_TEST_OUTPUT) / "plugin" / fs::path(name);
    if (options.pluginOnly) {
        // Clears whatever an earlier run left under this name, so the copy below starts from an
        // empty bin/.
        fs::remove_all(root);
        fs::create_directories(root / "bin");
    } else {
        roottest::makeRuntimeRoot(root,
            {.missingFolder = options.missingFolder,
             .eulaAccepted = options.eulaAccepted,
             .preferences = roottest::validationPreferences()});
    }
    fs::copy_file(buildRoot() / "bin" / pluginFileName, root / "bin" / pluginFileName);
    // Made after the root is built, so the marker path ends up a folder rather than a file.
    if (options.markerIsFolder)
        fs::create_directories(root / "config" / "EULA_accepted.txt");
    return root;
}

} // namespace testhost
