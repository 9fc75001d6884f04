#pragma once
// An HTTPS server on 127.0.0.1 for one test, answering every GET request in
// a way the test chooses. It makes a throwaway certificate authority and a
// server certificate for "localhost" when it starts, and writes the
// authority into a file the client may trust for that test alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct ServerReply {
    // The response body, sent with status 200.
    std::string body = "ok";
    // Read the request, then send nothing until the client gives up.
    bool stall = false;
    // Announce a longer body than is sent, then close.
    bool closeEarly = false;
    // Hold every answer until this many requests have arrived.
    size_t answerTogether = 1;
};

class LoopbackHttpsServer {
public:
    // The authority is written into folder/ca.pem.
    explicit LoopbackHttpsServer(const std::filesystem::path& folder);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    void setReply(const ServerReply& reply);
    // "https://localhost:<port>".
    std::string endpoint() const;
    uint16_t port() const { return port_; }
    std::filesystem::path caFile() const { return caFile_; }

    // The request target ("/feedback?...") of every request so far.
    std::vector<std::string> requestTargets() const;
    // Waits until count requests have arrived, or limit has passed (a guard
    // against a hang, not a measurement).
    bool waitForRequests(size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const;

private:
    void acceptLoop();
    void serve(int socket);

    std::filesystem::path caFile_;
    void* context_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    ServerReply reply_;
    std::vector<std::string> targets_;
    std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 on which nothing listens.
uint16_t closedLoopbackPort();

} // namespace nettest
