#pragma once
// Feedback to the maker: a short text sent as one HTTPS GET request,
// <endpoint>/feedback?<the escaped text>, whose answer is shown to the user.
// The letter's response goes the same way.

#include <cstddef>
#include <string>

// The endpoint this build was configured with (the CMake cache variable
// GLIMMERDROME_FEEDBACK_ENDPOINT); empty when none was set.
std::string builtFeedbackEndpoint();

// Where feedback goes, in one place. The maker's server is not part of this
// project: a build names it. Tests point it at a server of their own.
struct FeedbackConnection {
    // Scheme, host and port; the request path is appended. Empty: feedback
    // is not set up, and nothing is sent.
    std::string endpoint = builtFeedbackEndpoint();
    // For tests only: a CA certificate file trusted in place of the system's,
    // so that a throwaway certificate passes with verification on.
    std::string caFile;
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
};
void setFeedbackConnection(FeedbackConnection connection);
FeedbackConnection getFeedbackConnection();

// The most of an answer that is read; a longer one fails the transfer.
constexpr size_t feedbackBodyLimit = 64 * 1024;

// Appended to every text sent: " (1.1.0 | <edition> | Linux)".
std::string feedbackSuffix();

// Sends text (with the suffix) and writes the outcome into result: the
// server's answer (true), or the reason it failed (false), also when the
// answer names a server problem ("502", "504"). Without an endpoint it sends
// nothing and fails at once. Blocking: worker threads only.
bool sendFeedback(std::string text, std::string& result);

// libcurl's write callback: appends the size x count bytes at data to body,
// up to feedbackBodyLimit in all, and returns the number of bytes taken
// (fewer than offered ends the transfer).
size_t appendResponse(char* data, size_t size, size_t count, std::string* body);

// Sets libcurl up for the process, once; call before any sending thread
// starts. It is never torn down while a sending thread may run.
void initializeNetworking();

// Starts body(text) on a detached thread that owns only its copy of text.
void startSendingThread(void (*body)(std::string), std::string text);

// The feedback thread: sends text and stores the outcome for the panel.
void feedbackWorker(std::string text);

// The "Feedback" panel, while AppState::openPanels[PanelFeedback] is set.
void drawFeedbackPanel();
