#include "TestRoot.h"

#include "PluginFile.h"

#include <fstream>

namespace testhost {

namespace fs = std::filesystem;

fs::path buildRoot()
{
    return GLIMMERDROME_TEST_ROOT;
}

fs::path makeTestRoot(const std::string& name, const TestRootOptions& options)
{
    fs::path root = fs::path(GLIMMERDROME_TEST_OUTPUT) / "plugin" / fs::path(name);
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::copy_file(buildRoot() / "bin" / pluginFileName, root / "bin" / pluginFileName);
    if (options.pluginOnly)
        return root;

    for (const char* folder : {"log", "output", "config", "license", "letters"}) {
        if (options.missingFolder != folder)
            fs::create_directories(root / folder);
    }
    for (const char* folder : {"resources", "presets"}) {
        if (options.missingFolder != folder)
            fs::create_directory_symlink(buildRoot() / folder, root / folder);
    }
    if (fs::is_directory(root / "config")) {
        std::ofstream(root / "config" / "EULA_accepted.txt") << "accepted\n";
        fs::copy_file(fs::path(GLIMMERDROME_TEST_FIXTURES) / "plugin" / "preferences.json",
                      root / "config" / "preferences.json");
    }
    return root;
}

} // namespace testhost
