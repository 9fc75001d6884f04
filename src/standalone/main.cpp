// The standalone program: finds its root folder from its own path, brings
// the application up and alternates pipeline runs and interface frames until
// the window is closed.

#include "app/InterfaceFrame.h"
#include "app/Setup.h"
#include "core/Messages.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

// The program's own file. Started from the PATH or through a symbolic link,
// argv[0] holds no usable path; Linux names the file itself.
std::filesystem::path programFile(int argc, char** argv)
{
    std::error_code error;
    std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !own.empty())
        return own;
    return argc > 0 && argv[0] ? argv[0] : "";
}

} // namespace

int main(int argc, char** argv)
{
    // The root is the parent of the folder that holds the program.
    const std::filesystem::path program = programFile(argc, argv);
    const std::string rootFolder = program.parent_path().parent_path().string();
    if (!runSetup(rootFolder)) {
        std::cout << "There was a problem with the initialization process!" << std::endl;
        return endEngine(-1);
    }
    runPipeline();
    while (runInterfaceFrame())
        runPipeline();
    sendMessage(Info, "Glimmerdrome", "Thank You for trying Glimmerdrome!");
    return endEngine(0);
}
