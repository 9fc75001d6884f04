#pragma once
// The GPU test fixture. Compiling GpuTestEnvironment.cpp into a test
// executable brings the device up once for the whole executable (under Xvfb,
// with the validation layer and synchronisation validation on), unless the
// executable's main() brought the whole engine up already
// (EngineTestMain.cpp), and records message boxes instead of opening them. Tests derived from GpuTest fail when
// the validation layer reports any warning or error while they run; the
// environment also fails the executable for messages outside such tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gputest {

struct RecordedBox {
    std::string text;
    std::string caption;
    int kind = 0;
};

struct ValidationReport {
    int errors = 0;
    int warnings = 0;
    std::vector<std::string> texts;
};

// Messages of the validation layer of warning or error severity so far.
ValidationReport validationReport();
// For a test that misuses the API on purpose: forget what was reported.
void acknowledgeValidationMessages();

std::vector<RecordedBox> recordedMessageBoxes();
void clearRecordedMessageBoxes();

// The messages sent while the device was brought up.
struct SentMessage {
    int level = 0;
    std::string title;
    std::string text;
};
const std::vector<SentMessage>& setupMessages();

// Whether the message list holds a message of this level, title and text.
bool hasMessage(int level, const std::string& title, const std::string& text);

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace gputest
