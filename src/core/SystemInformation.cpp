/*
 * Gathers platform facts from uname, /etc/os-release, /proc and sysconf and sends them as Info
 * messages, one per title, through sendMessage. logSystemInformation sends the version line and
 * then runs the three loggers in order, and sets its flag only afterwards, so calls after a
 * finished run log nothing. Each logger catches standard exceptions itself and reports them as a
 * Warning under its own title, so one failing lookup does not stop the others. Values that cannot
 * be read fall back to "unknown", 0 or "Unspecified" rather than failing.
 */
#include "core/SystemInformation.h"

#include "core/Messages.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns an empty string when the file cannot be opened or is empty.
std::string readFirstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string osPrettyName()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // Only the first line starting with the key is used; 12 is the length of "PRETTY_NAME=".
        // Surrounding quotes are dropped only when both ends carry one, so PRETTY_NAME="My System
        // 2" gives My System 2.
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return "unknown";
}

// "6.1.0-18-amd64" -> "6.1.0": the leading numeric dotted triple.
std::string kernelVersionTriple(const std::string& release)
{
    int parts[3] = {0, 0, 0};
    size_t position = 0;
    // Missing parts stay 0: "5.15" gives "5.15.0", and a release starting with a non-digit gives
    // "0.0.0". A number too big for int makes stoi throw, which the caller's handler reports as a
    // Warning.
    for (int i = 0; i < 3 && position < release.size(); ++i) {
        size_t end = position;
        while (end < release.size() && isdigit(static_cast<unsigned char>(release[end])))
            ++end;
        if (end == position)
            break;
        parts[i] = std::stoi(release.substr(position, end - position));
        if (end >= release.size() || release[end] != '.')
            break;
        position = end + 1;
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

int cpuInfoField(const std::string& name)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // The first matching line, the first processor listed, decides; 0 comes back when the
        // file, the line, the colon or a number after it is missing.
        if (line.rfind(name, 0) == 0) {
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                try {
                    return std::stoi(line.substr(colon + 1));
                } catch (const std::exception&) {
                    return 0;
                }
            }
        }
    }
    return 0;
}

} // namespace

void logWindowsVersion()
{
    try {
        struct utsname name {};
        std::string text;
        if (uname(&name) == 0) {
            std::string release = name.release;
            text = "Linux Version: " + kernelVersionTriple(release) + ", Release: " + release +
                   ", System: " + osPrettyName();
        } else {
            text = "Version could not be found...";
        }
        sendMessage(Info, "Platform", text);
    } catch (const std::exception& e) {
        sendMessage(Warning, "Platform", std::string("Getting Windows OS info caused an exception: ") + e.what());
    }
}

void logSystemArchitecture()
{
    try {
        struct utsname name {};
        // The zero-initialised struct leaves machine empty if uname fails, which yields
        // "Unspecified".
        uname(&name);
        std::string machine = name.machine;
        std::string architecture = "Unspecified";
        int processorType = 0;
        if (machine == "x86_64") {
            architecture = "x64 (64-bit)";
            processorType = 8664;
        } else if (machine == "i386" || machine == "i686") {
            architecture = "x86 (32-bit)";
            processorType = 586;
        } else if (machine.rfind("arm", 0) == 0) {
            architecture = "ARM";
        }
        long pageSize = sysconf(_SC_PAGESIZE);
        int64_t minimumAddress = 0;
        try {
            // An unreadable or non-numeric file leaves 0, since stoll throws on the empty or bad
            // text.
            minimumAddress = std::stoll(readFirstLine("/proc/sys/vm/mmap_min_addr"));
        } catch (const std::exception&) {
        }
        int64_t maximumAddress = machine == "x86_64" ? 140737488355327ll : 0;
        uint64_t mask = 0;
        cpu_set_t set;
        CPU_ZERO(&set);
        // Only CPUs 0 to 63 fit in the mask; if the affinity query fails the mask stays 0.
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int cpu = 0; cpu < 64; ++cpu)
                if (CPU_ISSET(cpu, &set))
                    mask |= uint64_t{1} << cpu;
        int level = cpuInfoField("cpu family");
        // The tab keeps the prefix from matching a "model name" line. Model 158 with stepping 10
        // gives 158 << 8 | 10 = 40458.
        int revision = (cpuInfoField("model\t") << 8) | cpuInfoField("stepping");

        std::ostringstream text;
        text << "System Architecture: " << architecture << ", Page Size: " << pageSize
             << ", Minimum Application Address: " << minimumAddress
             << ", Maximum Application Address: " << maximumAddress << ", Active Processor Mask: " << mask
             << ", Number of Processors: " << sysconf(_SC_NPROCESSORS_ONLN) << ", Processor Type: " << processorType
             << ", Allocation Granularity: " << pageSize << ", Processor Level: " << level
             << ", Processor Revision: " << revision;
        sendMessage(Info, "Architecture", text.str());
    } catch (const std::exception& e) {
        sendMessage(Warning, "Architecture", std::string("Getting architecture info caused an exception: ") + e.what());
    }
}

void logAdminRights()
{
    try {
        std::string kind = geteuid() == 0 ? "administrative" : "standard";
        sendMessage(Info, "Admin Rights", "Glimmerdrome runs with " + kind + " privileges.");
    } catch (const std::exception& e) {
        sendMessage(Warning, "Admin Rights",
                    std::string("Getting admin rights status caused an exception: ") + e.what());
    }
}

void logSystemInformation()
{
    // Atomic so the flag can be read from any thread; it is set only after all four lines were
    // sent.
    static std::atomic<bool> done = false;
    if (done)
        return;
    sendMessage(Info, "Version", "Glimmerdrome 1.1.0");
    logWindowsVersion();
    logSystemArchitecture();
    logAdminRights();
    done = true;
}
