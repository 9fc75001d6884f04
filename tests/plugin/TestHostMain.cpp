// The test host as a program: loads <root>/bin/Glimmerdrome-AE-1_1_0.so,
// checks its exports and property list, and runs a session script against it.
//
//   glimmerdrome_testhost --root <root> --script <file>
//
// Exit code 0 when every step ran and the host saw no problem, leak or
// validation message; 1 otherwise; 2 for wrong arguments.

#include "HostScript.h"
#include "PluginFile.h"
#include "ReferencePropertyList.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::filesystem::path root;
    std::filesystem::path scriptFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--root")
            root = argv[i + 1];
        else if (option == "--script")
            scriptFile = argv[i + 1];
    }
    if (root.empty() || scriptFile.empty()) {
        std::cerr << "usage: " << argv[0] << " --root <root> --script <file>\n";
        return 2;
    }
    std::ifstream script(scriptFile);
    if (!script) {
        std::cerr << "cannot read the script " << scriptFile << "\n";
        return 2;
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
    if (!testhost::runHostScript(host, script, std::cout, failure)) {
        std::cout << "FAILED: " << failure << "\n";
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
