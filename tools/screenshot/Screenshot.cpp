/*
 * Starts ImageMagick's import on the root window and keeps calling drawFrame until that child
 * exits. It returns true only on a normal exit with status 0.
 */
#include "Screenshot.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

bool takeScreenshot(const std::string& path, const std::function<void()>& drawFrame)
{
    const char* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        std::fprintf(stderr, "could not start import (imagemagick)\n");
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
        drawFrame();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
