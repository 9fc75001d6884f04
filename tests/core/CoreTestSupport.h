#pragma once
// Shared pieces of the core tests: a recording message-box sink (installed for
// the whole run, so no test ever opens a real box), a scratch folder, and
// guards that put process-wide state back after a test.

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

struct RecordedBox {
    std::string text;
    std::string caption;
    int kind = 0;
};

std::vector<RecordedBox> recordedBoxes();
void forgetRecordedBoxes();

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Saves the sixteen path globals and restores them.
class PathsGuard {
public:
    PathsGuard();
    ~PathsGuard();

private:
    std::array<std::filesystem::path, 16> saved_;
};

// Starts each test with an empty message list, no recorded boxes and the
// highest level back at its start value; restores the AppState fields and
// paths that message tests change.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> messageTexts() const;

private:
    PathsGuard paths_;
    std::string logFileName_;
    bool debugConsole_ = false;
};
