#include "core/AtomicFile.h"

#include "core/Messages.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's own limit for a chain of links (SYMLOOP_MAX on Linux).
constexpr int linkLimit = 40;

std::string systemReason(int error) { return std::string(std::strerror(error)) + " (" + std::to_string(error) + ")"; }

// The file a write through `path` would reach: a link is replaced at the end
// of its chain, so the link itself stays. Each relative link counts from the
// folder it lies in. A chain that ends nowhere gives the name it ends at.
bool followLinks(const std::filesystem::path& path, std::filesystem::path& target, std::string& failure)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return true;
            failure = "look up: " + systemReason(errno);
            return false;
        }
        if (!S_ISLNK(status.st_mode))
            return true;
        if (hops == linkLimit) {
            failure = "follow link: " + systemReason(ELOOP);
            return false;
        }
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t length = readlink(target.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<size_t>(length) >= text.size()) {
            failure = "follow link: " + systemReason(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::filesystem::path link(std::string(text.data(), static_cast<size_t>(length)));
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// A short name, so that a target whose name takes all the file system
// allows still has a temporary beside it; hidden, so listings skip it.
std::string temporaryName()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(letters) - 2);
    std::string name = ".save-";
    for (int i = 0; i < 8; ++i)
        name += letters[pick(generator)];
    return name;
}

} // namespace

void (*temporaryFileCreated)(int descriptor) = nullptr;

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& failure)
{
    std::filesystem::path target;
    if (!followLinks(path, target, failure))
        return false;
    struct stat old {};
    const bool replacing = stat(target.c_str(), &old) == 0;

    // The temporary file lives in the target's folder, so the rename never
    // crosses a file system. 0666 lets the umask decide for a new file. A
    // replacement starts owner-only: someone who opened it while it was wider
    // would keep reading what is written after it gets the old file's mode.
    const std::filesystem::path folder = target.parent_path();
    const mode_t creationMode = replacing ? 0600 : 0666;
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        temporary = (folder / temporaryName()).string();
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creationMode);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        failure = "create: " + systemReason(errno);
        return false;
    }
    if (temporaryFileCreated)
        temporaryFileCreated(descriptor);
    auto abandon = [&](const std::string& step, int error) {
        if (descriptor >= 0)
            close(descriptor);
        unlink(temporary.c_str());
        failure = step + ": " + systemReason(error);
        return false;
    };

    // A replaced file keeps who may read it. The owner goes first, as a
    // change of owner clears set-id bits; a process that may not give the
    // file away still keeps its group where it can.
    if (replacing) {
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0)
            (void)!fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
        if (fchmod(descriptor, old.st_mode & 07777) != 0)
            return abandon("set permissions", errno);
    }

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
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return abandon("replace", errno);

    // The new name survives a crash only once the folder is on disk; the
    // file is complete either way, so a failure here only warns. A folder the
    // user may write but not list cannot be opened for it, and every save
    // into it would warn about what the user cannot change: it is skipped.
    const std::string folderName = folder.empty() ? std::string(".") : folder.string();
    const int folderDescriptor = open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return true;
    const int synced = fsync(folderDescriptor);
    const int syncError = errno;
    close(folderDescriptor);
    if (synced != 0)
        sendMessage(Warning, "Saving File",
                    "Saved " + target.string() + ", but its folder could not be synced: " + systemReason(syncError));
    return true;
}
