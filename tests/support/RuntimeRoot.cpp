/*
 * Builds a throwaway runtime folder tree for a test. resources and presets are directory links
 * into the build root, and the other folders are created fresh. The licence text, the acceptance
 * marker, the preferences and a letter are then copied or written into them as the options ask.
 * RuntimeRootOptions can leave one folder out.
 */
#include "support/RuntimeRoot.h"

#include <fstream>

namespace roottest {

namespace fs = std::filesystem;

fs::path buildRoot()
{
    return GLIMMERDROME_TEST_ROOT;
}

fs::path validationPreferences()
{
    return fs::path(GLIMMERDROME_TEST_FIXTURES) / "plugin" / "preferences.json";
}

void makeRuntimeRoot(const fs::path& root, const RuntimeRootOptions& options)
{
    // Whatever is already at root is deleted first, so each call starts from nothing.
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    for (const char* folder : {"log", "output", "config", "license", "letters"}) {
        if (options.missingFolder != folder)
            fs::create_directories(root / folder);
    }
    for (const char* folder : {"resources", "presets"}) {
        if (options.missingFolder != folder)
            fs::create_directory_symlink(buildRoot() / folder, root / folder);
    }
    // Each write checks that its folder exists, because missingFolder may have left it out and
    // copy_file into an absent folder would throw.
    if (fs::is_directory(root / "license"))
        fs::copy_file(buildRoot() / "license" / "EULA.txt", root / "license" / "EULA.txt");
    if (fs::is_directory(root / "config")) {
        if (options.eulaAccepted)
            std::ofstream(root / "config" / "EULA_accepted.txt") << "accepted\n";
        if (options.preferences)
            fs::copy_file(*options.preferences, root / "config" / "preferences.json");
    }
    if (options.letter && fs::is_directory(root / "letters"))
        std::ofstream(root / "letters" / "letter.txt", std::ios::binary) << *options.letter;
}

} // namespace roottest
