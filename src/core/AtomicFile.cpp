#include "core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string systemReason(int error) { return std::string(std::strerror(error)) + " (" + std::to_string(error) + ")"; }

} // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& failure)
{
    // The temporary file lives in the target's folder, so the rename never
    // crosses a file system.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');
    int descriptor = mkstemp(temporaryName.data());
    if (descriptor < 0) {
        failure = "create: " + systemReason(errno);
        return false;
    }
    const std::string temporary = temporaryName.data();
    auto abandon = [&](const std::string& step, int error) {
        if (descriptor >= 0)
            close(descriptor);
        unlink(temporary.c_str());
        failure = step + ": " + systemReason(error);
        return false;
    };

    // mkstemp makes the file private; a saved preset is as readable as any
    // other file the program writes.
    if (fchmod(descriptor, 0644) != 0)
        return abandon("set permissions", errno);

    size_t written = 0;
    while (written < contents.size()) {
        ssize_t count = write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return abandon("write", errno);
        }
        written += static_cast<size_t>(count);
    }
    if (fsync(descriptor) != 0)
        return abandon("flush", errno);
    int closed = close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return abandon("close", errno);
    if (rename(temporary.c_str(), path.c_str()) != 0)
        return abandon("replace", errno);
    return true;
}
