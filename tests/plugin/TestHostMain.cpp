// The test host as a program: loads <root>/bin/Glimmerdrome-AE-1_1_0.so,
// checks its exports and property list, and runs a session script against it.
//
//   glimmerdrome_testhost [--accept-licence] --root <root> --script <file>
//
// The engine's set-up waits on the display for its licence agreement to be
// accepted once per root: --accept-licence answers it. Without it, a root
// whose agreement was never accepted ends the run at once.
//
// Exit code 0 when every step ran, the engine's set-up succeeded and the host
// saw no problem, leak or validation message; 1 otherwise; 2 for wrong
// arguments.

#include "HostScript.h"
#include "HostThreads.h"
#include "PluginFile.h"
#include "ReferencePropertyList.h"
#include "VulkanReleaseWatch.h"

#include <fstream>
#include <optional>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::filesystem::path root;
    std::filesystem::path scriptFile;
    bool acceptLicence = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--accept-licence")
            acceptLicence = true;
        else if (option == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (option == "--script" && i + 1 < argc)
            scriptFile = argv[++i];
    }
    if (root.empty() || scriptFile.empty()) {
        std::cerr << "usage: " << argv[0] << " [--accept-licence] --root <root> --script <file>\n";
        return 2;
    }
    std::ifstream script(scriptFile);
    if (!script) {
        std::cerr << "cannot read the script " << scriptFile << "\n";
        return 2;
    }
    // Otherwise the set-up would wait on the display for a click nobody makes.
    const std::filesystem::path marker = root / "config" / "EULA_accepted.txt";
    if (!acceptLicence && !testhost::licenceMarkerReadable(marker)) {
        std::cout << "FAILED: the licence agreement in " << (root / "license" / "EULA.txt").string()
                  << " has not been accepted for this root: run again with --accept-licence to accept it\n";
        return 1;
    }

    std::filesystem::path file = std::filesystem::absolute(root) / "bin" / testhost::pluginFileName;
    bool good = true;
    std::vector<std::string> symbols = testhost::exportedSymbols(file);
    std::cout << "exported symbols of " << file.string() << ":";
    for (const std::string& symbol : symbols)
        std::cout << " " << symbol;
    std::cout << "\n";
    if (symbols != std::vector<std::string>{PF_EFFECT_MAIN_SYMBOL, PF_PIPL_SYMBOL, PF_DATA_ENTRY_SYMBOL}) {
        std::cout << "FAILED: the file must export exactly its two entry points and its property list\n";
        good = false;
    }

    std::string error;
    std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
    if (!plugin) {
        std::cout << "FAILED: " << error << "\n";
        return 1;
    }
    const PF_ResourceRecord& pipl = *plugin->propertyList;
    std::string bytes(reinterpret_cast<const char*>(pipl.bytes), pipl.size);
    bool piplMatches = pipl.type == PF_RESOURCE_TYPE_PIPL && pipl.id == 16000 && pipl.language == 1033 &&
                       bytes == testhost::referencePropertyList();
    std::cout << "property list: " << pipl.size << " bytes, " << (piplMatches ? "as expected" : "DIFFERENT") << "\n";
    good = good && piplMatches;

    testhost::TestHost host(*plugin, file, std::cout);
    std::string failure;
    {
        std::optional<testhost::LicenceAnswer> licence;
        if (acceptLicence)
            licence.emplace(marker, std::cout);
        // The answering thread ends before anything else of the engine's
        // runs, and before an exit step's exit().
        host.config.afterGlobalSetup = [&licence] {
            if (licence)
                licence->stop();
        };
        // An exit step's end may release nothing of the engine's on its
        // thread.
        host.config.atExit = [&licence] {
            if (licence)
                licence->stop();
            testhost::watchVulkanReleasesOnThisThread();
        };
        if (!testhost::runHostScript(host, script, std::cout, failure)) {
            std::cout << "FAILED: " << failure << "\n";
            good = false;
        }
    }
    if (testhost::setupFailed(host)) {
        std::cout << "FAILED: the engine's set-up failed; its log is in " << (root / "log").string() << "\n";
        good = false;
    }
    for (const std::string& line : host.validationMessages()) {
        std::cout << "FAILED: validation message: " << line << "\n";
        good = false;
    }
    for (const std::string& line : host.problems()) {
        std::cout << "FAILED: host problem: " << line << "\n";
        good = false;
    }
    for (const std::string& line : host.leakReport()) {
        std::cout << "FAILED: leak: " << line << "\n";
        good = false;
    }
    std::cout << (good ? "session finished" : "session FAILED") << "\n";
    return good ? 0 : 1;
}
