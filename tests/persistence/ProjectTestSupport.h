#pragma once
// Shared by the preference, project and template tests: a scratch runtime
// tree per test, the catalogues, and a view of the messages sent.

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "parameters/ParameterManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ReportedMessage {
    int level;
    std::string title;
    std::string text;
    bool operator==(const ReportedMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReportedMessage& message)
{
    return out << "{" << message.level << ", \"" << message.title << "\", \"" << message.text << "\"}";
}

inline std::vector<ReportedMessage> sentMessages()
{
    std::vector<ReportedMessage> result;
    for (const auto& message : getMessages())
        result.push_back({message->getLevel(), message->getTitle(), message->getText()});
    return result;
}

// Messages of level Warning and above: what a clean load must not produce.
inline std::vector<ReportedMessage> sentProblems()
{
    std::vector<ReportedMessage> result;
    for (const ReportedMessage& message : sentMessages())
        if (message.level >= Warning)
            result.push_back(message);
    return result;
}

inline bool wasSent(const ReportedMessage& wanted)
{
    for (const ReportedMessage& message : sentMessages())
        if (message == wanted)
            return true;
    return false;
}

inline std::string readFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFileText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test works in a runtime tree of its own under the build's test output,
// with the catalogues made once per process.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageBoxSink([](const std::string&, const std::string&, int) {});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "projects" / name;
        std::filesystem::remove_all(root);
        for (const char* dir : {"presets/ghosts", "presets/ghostGroups", "config", "projects"})
            std::filesystem::create_directories(root / dir);
        setupPaths(root);
        createParameterManagers();
        clearMessages();
    }

    std::filesystem::path projectsDirectory() const { return root / "projects"; }

    std::filesystem::path root;
};
