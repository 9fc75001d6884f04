#include "core/FileExplorer.h"

#include "core/HelperThreads.h"
#include "core/Messages.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

constexpr const char* opener = "xdg-open";

void reportFailure(int code, const std::string& reason)
{
    sendMessage(Error, "Open File Explorer", "Error opening File Explorer: " + std::to_string(code) + " (" + reason + ")");
}

} // namespace

void openFileExplorer(const std::filesystem::path& folder)
{
    if (folder.empty()) {
        reportFailure(EINVAL, std::strerror(EINVAL));
        return;
    }
    // An absolute path never starts with '-', so the opener cannot take it for an option.
    std::error_code error;
    std::filesystem::path target = std::filesystem::absolute(folder, error);
    if (error) {
        reportFailure(error.value(), error.message());
        return;
    }
    std::string argument = target.lexically_normal().string();

    // The folder is one argument of its own: no shell ever sees it.
    std::string program = opener;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    int result = posix_spawnp(&child, opener, nullptr, nullptr, argv, environ);
    if (result != 0) {
        reportFailure(result, std::strerror(result));
        return;
    }

    // The opener may wait for the file manager; reap it without blocking the interface.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            writeFromHelperThread(
                [&] { reportFailure(WEXITSTATUS(status), std::string(opener) + " could not open the folder"); });
        else if (WIFSIGNALED(status))
            writeFromHelperThread([&] { reportFailure(WTERMSIG(status), std::string(opener) + " ended by signal"); });
    }).detach();
}
