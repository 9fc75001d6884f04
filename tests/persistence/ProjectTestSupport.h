#pragma once
// Shared by the preference, project and template tests: a scratch runtime
// tree per test, the catalogues, and a view of the messages sent.

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "parameters/ParameterManagers.h"
#include "parameters/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

// Each test works in a runtime tree of its own, with a clean history and the
// catalogues made once per process.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetParameterState();
        root = temporaryRoot.path;
        std::filesystem::create_directories(projectsDirectory());
        createParameterManagers();
        clearMessages();
    }

    std::filesystem::path projectsDirectory() const { return root / "projects"; }

    TemporaryRoot temporaryRoot;
    std::filesystem::path root;
};
