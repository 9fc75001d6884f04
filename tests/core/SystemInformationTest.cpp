/*
 * Checks the startup log of system facts on Linux. Each logging function sends one Info message
 * with a fixed title, and its text is parsed with a regex and compared with what uname, sysconf,
 * sched_getaffinity and geteuid report directly. logSystemInformation sends the four messages in a
 * fixed order, and a second call in the same process sends none. Standard output is captured
 * around each call so the functions' console echo stays out of the test output.
 */
#include "CoreTestSupport.h"

#include "core/SystemInformation.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <bit>
#include <regex>

namespace {

class SystemInformation : public MessageTest {
protected:
    // Runs one logging function and hands back the single message it sent.
    template <typename F>
    std::shared_ptr<GlimmerdromeMessage> onlyMessageOf(F log)
    {
        clearMessages();
        testing::internal::CaptureStdout();
        log();
        // Ends the capture started above; the captured text itself is not checked.
        testing::internal::GetCapturedStdout();
        auto messages = getMessages();
        EXPECT_EQ(messages.size(), 1u);
        // Hands back null when nothing was sent, so the callers' ASSERT_TRUE stops the test.
        return messages.empty() ? nullptr : messages[0];
    }
};

} // namespace

TEST_F(SystemInformation, PlatformLine)
{
    auto message = onlyMessageOf(logWindowsVersion);
    ASSERT_TRUE(message);
    struct utsname name {};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(message->getLevel(), Info);
    EXPECT_EQ(message->getTitle(), "Platform");
    std::smatch match;
    std::string text = message->getText();
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(Linux Version: (\d+)\.(\d+)\.(\d+), Release: (.+), System: (.+))")))
        << text;
    EXPECT_EQ(match[4].str(), name.release);
    // rfind at position 0 is a prefix test: with a release of "6.5.0-x", the major and minor "6.5"
    // must start it.
    EXPECT_EQ(std::string(name.release).rfind(match[1].str() + "." + match[2].str(), 0), 0u);
}

TEST_F(SystemInformation, ArchitectureLine)
{
    auto message = onlyMessageOf(logSystemArchitecture);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getLevel(), Info);
    EXPECT_EQ(message->getTitle(), "Architecture");
    std::smatch match;
    std::string text = message->getText();
    ASSERT_TRUE(std::regex_match(
        text, match,
        std::regex(R"(System Architecture: (x64 \(64-bit\)|x86 \(32-bit\)|ARM|Unspecified), Page Size: (\d+), )"
                   R"(Minimum Application Address: (-?\d+), Maximum Application Address: (-?\d+), )"
                   R"(Active Processor Mask: (\d+), Number of Processors: (\d+), Processor Type: (\d+), )"
                   R"(Allocation Granularity: (\d+), Processor Level: (\d+), Processor Revision: (\d+))")))
        << text;
    EXPECT_EQ(std::stol(match[2]), sysconf(_SC_PAGESIZE));
    // Allocation granularity is expected to equal the page size.
    EXPECT_EQ(match[8].str(), match[2].str());
    EXPECT_EQ(std::stol(match[6]), sysconf(_SC_NPROCESSORS_ONLN));

    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    int usable = 0;
    // Only the first 64 CPUs are counted, because the mask is read back into a 64-bit integer
    // before its bits are counted.
    for (int cpu = 0; cpu < 64; ++cpu)
        usable += CPU_ISSET(cpu, &set) ? 1 : 0;
    EXPECT_EQ(std::popcount(std::stoull(match[5])), usable);

    struct utsname name {};
    ASSERT_EQ(uname(&name), 0);
    // The exact address and processor values are checked only on x86_64 machines.
    if (std::string(name.machine) == "x86_64") {
        EXPECT_EQ(match[1].str(), "x64 (64-bit)");
        EXPECT_EQ(match[4].str(), "140737488355327");
        EXPECT_EQ(match[7].str(), "8664");
        EXPECT_GT(std::stoi(match[9]), 0);
    }
}

TEST_F(SystemInformation, AdminRightsLine)
{
    auto message = onlyMessageOf(logAdminRights);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getLevel(), Info);
    EXPECT_EQ(message->getTitle(), "Admin Rights");
    EXPECT_EQ(message->getText(), std::string("Glimmerdrome runs with ") +
                                      (geteuid() == 0 ? "administrative" : "standard") + " privileges.");
}

TEST_F(SystemInformation, LoggedOncePerProcess)
{
    testing::internal::CaptureStdout();
    logSystemInformation();
    auto first = getMessages();
    clearMessages();
    // The queue was cleared, so this second call must add nothing, as messageCount confirms below.
    logSystemInformation();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(first.size(), 4u);
    const char* titles[] = {"Version", "Platform", "Architecture", "Admin Rights"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first[i]->getTitle(), titles[i]);
    EXPECT_EQ(first[0]->getText(), "Glimmerdrome 1.1.0");
    for (const auto& message : first)
        EXPECT_EQ(message->getLevel(), Info);
    EXPECT_EQ(messageCount(), 0u);
}
