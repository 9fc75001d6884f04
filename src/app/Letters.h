#pragma once
// The maker's letter: a text shown once per installation at start-up, typed
// out in a window like a sheet of paper, with a countdown after which the
// window closes by itself and a field for a response that goes back through
// the feedback channel. A letter is read from letters/letter.txt; none ships.
// Once finished, a read marker named after the letter's hash is written
// beside it, so the same letter never comes again.

#include <cstdint>
#include <filesystem>
#include <string>

std::filesystem::path letterFile();
// The biggest letter file that is shown.
constexpr uintmax_t letterFileLimit = 64 * 1024;

// The letter of letters/letter.txt, or empty when there is none, it is empty,
// too big or unreadable (each reported but a missing file).
std::string readLetterFile();

// The decimal 64-bit FNV-1a hash of the text, then ".txt".
std::string letterMarkerName(const std::string& letterText);

// The text that answers the letter with the user's response.
std::string letterResponseText(const std::string& letterText, const std::string& response);

// True when there is nothing to show, the letter was read before, or it was
// finished now; false when the window was closed on it.
bool runLetterStep();
// The frame of the letter screen, installed as AppState::frameCallback.
void letterFrame();
// The body of the response thread: sends text and reports the outcome.
void sendLetterResponse(std::string text);

// The letter window's state, kept from frame to frame for the whole process:
// a second letter step continues the same countdown.
struct LetterWindowState {
    bool started = false;
    // Origin of the typewriter and the countdown, in 100 ns ticks.
    int64_t startTime = 0;
    bool countdownRunning = true;
    // Whole seconds left, frozen while the countdown is stopped.
    int remainingSeconds = 0;
    bool focusRequest = true;
    char response[256] = "";
};
LetterWindowState& letterWindowState();
