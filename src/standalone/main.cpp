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

int main(int argc, char** argv)
{
    // The root is the parent of the folder that holds the program: start the
    // program by its path.
    const std::filesystem::path program = argc > 0 && argv[0] ? argv[0] : "";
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
