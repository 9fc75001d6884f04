// Feedback sent over HTTPS to a loopback server of the test, whose throwaway
// certificate authority is trusted for these tests only; certificate and
// host checks stay on throughout.

#include "app/Feedback.h"
#include "app/Letters.h"
#include "core/AppState.h"
#include "core/Messages.h"

#include "support/LoopbackHttpsServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test gets its own loopback HTTPS server, and the feedback connection points at it and
// trusts only that server's authority file.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The server's files go to a folder named after the running test, so no two tests share an
        // authority or an output folder.
        server = std::make_unique<nettest::LoopbackHttpsServer>(
            std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "app" / "feedback" / info->name());
        connectTo(server->endpoint());
    }

    // Puts back a default-constructed connection, so no later code is left pointing at this test's
    // server, which is destroyed with the fixture.
    void TearDown() override { setFeedbackConnection({}); }

    // Replaces the whole connection and always trusts the fixture server's authority; a test that
    // needs a different authority swaps it in afterwards. The total time-out defaults to 20 000
    // ms.
    void connectTo(const std::string& endpoint, long totalTimeoutMs = 20'000)
    {
        FeedbackConnection connection;
        connection.endpoint = endpoint;
        connection.caFile = server->caFile().string();
        connection.totalTimeoutMs = totalTimeoutMs;
        setFeedbackConnection(connection);
    }

    // Created in SetUp, before connectTo reads its authority file; connectTo needs SetUp to have
    // run first.
    std::unique_ptr<nettest::LoopbackHttpsServer> server;
};

// Each case pairs a text and an edition with the exact request target the server must record, so
// the query holds nothing but the encoded text and its suffix.
TEST_F(FeedbackTest, TheTextWithVersionEditionAndPlatformIsTheWholeQuery)
{
    const struct {
        const char* text;
        const char* edition;
        const char* target;
    } cases[] = {
        {"Hi", "Standalone", "/feedback?Hi%20%281.1.0%20%7C%20Standalone%20%7C%20Linux%29"},
        {"a&b?c=d", "After-Effects", "/feedback?a%26b%3Fc%3Dd%20%281.1.0%20%7C%20After-Effects%20%7C%20Linux%29"},
        {"Grüße", "Standalone", "/feedback?Gr%C3%BC%C3%9Fe%20%281.1.0%20%7C%20Standalone%20%7C%20Linux%29"},
    };
    AppState& app = getAppState();
    // The edition is global app state, so it is saved before the loop and restored after it; a
    // failing EXPECT does not return early, so the restore still runs.
    const std::string edition = app.edition;
    for (const auto& c : cases) {
        app.edition = c.edition;
        std::string result;
        EXPECT_TRUE(sendFeedback(c.text, result)) << c.text << ": " << result;
        // Each case adds one request, so only the newest recorded target belongs to this case.
        EXPECT_EQ(server->requestTargets().back(), c.target);
    }
    app.edition = edition;
}

TEST_F(FeedbackTest, TheAnswerDecidesTheOutcome)
{
    // One byte over the limit, to show that an oversized answer fails with libcurl's write-error
    // text and is not cut short and accepted.
    const std::string tooLong(feedbackBodyLimit + 1, 'x');
    const struct {
        const char* name;
        nettest::ServerReply reply;
        bool sent;
        std::string result;
    } cases[] = {
        {"plain answer", {.body = "Thank you!"}, true, "Thank you!"},
        {"502 inside a longer text", {.body = "Bad Gateway (code 502)"}, false,
         "(502) The server seems to have a problem... Please try again later. "},
        {"504", {.body = "504 Gateway Timeout"}, false, "(504) The server seems to have a problem... Please try again later. "},
        {"502 wins over 504", {.body = "504 then 502"}, false,
         "(502) The server seems to have a problem... Please try again later. "},
        {"an answer at the limit", {.body = std::string(feedbackBodyLimit, 'y')}, true, std::string(feedbackBodyLimit, 'y')},
        {"an answer over the limit", {.body = tooLong}, false, curl_easy_strerror(CURLE_WRITE_ERROR)},
        {"closed before the body ends", {.body = "part", .closeEarly = true}, false, curl_easy_strerror(CURLE_PARTIAL_FILE)},
    };
    for (const auto& c : cases) {
        server->setReply(c.reply);
        // The result starts non-empty in every case, so each case shows that sendFeedback
        // overwrites it on success and on failure alike.
        std::string result = "left over";
        EXPECT_EQ(sendFeedback("Hello", result), c.sent) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST_F(FeedbackTest, FailedTransfersReportLibcurlsText)
{
    struct Case {
        const char* name;
        std::string endpoint;
        bool trustServer;
        std::string result;
    };
    // The body "504 then 502" holds both codes and still reports 502, so the order of the codes in
    // the text does not decide which is named.
    const Case cases[] = {
        {"unresolvable host", "https://unresolvable.invalid", true,
         "Could not resolve host name.. Are you connected to the internet?"},
        {"refused connection", "https://localhost:" + std::to_string(nettest::closedLoopbackPort()), true,
         curl_easy_strerror(CURLE_COULDNT_CONNECT)},
        {"certificate of an authority not trusted", server->endpoint(), false,
         curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)},
        {"certificate for another host name", "https://127.0.0.1:" + std::to_string(server->port()), true,
         curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)},
    };
    // An authority of its own, which never signed the server's certificate.
    const nettest::LoopbackHttpsServer stranger(server->caFile().parent_path() / "stranger");
    for (const Case& c : cases) {
        // connectTo trusts the fixture's authority. In the untrusted case, the connection is read
        // back and only its authority file is swapped for the stranger's, so the endpoint and
        // time-out are kept.
        connectTo(c.endpoint);
        if (!c.trustServer) {
            FeedbackConnection connection = getFeedbackConnection();
            connection.caFile = stranger.caFile().string();
            setFeedbackConnection(connection);
        }
        std::string result;
        EXPECT_FALSE(sendFeedback("Hello", result)) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
    EXPECT_TRUE(server->requestTargets().empty()) << "no request may pass a failed certificate check";
}

// A build without a feedback server sends nothing and says so at once,
// rather than blaming the user's connection.
TEST_F(FeedbackTest, WithoutAnEndpointNothingIsSent)
{
    // An empty endpoint, the state of a build with no server configured.
    connectTo("");
    std::string result = "left over";
    EXPECT_FALSE(sendFeedback("Hello", result));
    EXPECT_EQ(result, "Feedback is not set up in this build.");

    // A letter's response goes the same way and reports that text.
    clearMessages();
    sendLetterResponse("Very much");
    // Exactly one message, a warning, with the sending error wrapped in parentheses inside it.
    ASSERT_EQ(getMessages().size(), 1u);
    EXPECT_EQ(getMessages()[0]->getLevel(), Warning);
    EXPECT_EQ(getMessages()[0]->getText(),
              "Your letter response could not be sent (Feedback is not set up in this build.).");
    EXPECT_TRUE(server->requestTargets().empty());
}

TEST_F(FeedbackTest, AStalledServerIsLeftAtTheTimeOut)
{
    // A stalled server never answers. With the total time-out at 1 000 ms, the transfer ends with
    // libcurl's time-out text and the test does not hang.
    server->setReply({.stall = true});
    connectTo(server->endpoint(), 1'000);
    std::string result;
    EXPECT_FALSE(sendFeedback("Hello", result));
    EXPECT_EQ(result, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

TEST_F(FeedbackTest, TwoSendingsAtOnceBothArrive)
{
    // The server answers neither until both requests are in, so the two
    // transfers overlap.
    server->setReply({.body = "Thanks", .answerTogether = 2});
    std::string first;
    std::string second;
    bool firstSent = false;
    bool secondSent = false;
    // Networking is initialised on this thread before either sending thread starts.
    initializeNetworking();
    std::thread a([&] { firstSent = sendFeedback("first", first); });
    // Each thread writes only its own flag and result, and both are read only after the joins.
    std::thread b([&] { secondSent = sendFeedback("second", second); });
    a.join();
    b.join();
    EXPECT_TRUE(firstSent) << first;
    EXPECT_TRUE(secondSent) << second;
    EXPECT_EQ(first, "Thanks");
    EXPECT_EQ(second, "Thanks");
    // Both requests reach the server; the server answers only once both are in, so a send that
    // blocked the other would not finish.
    EXPECT_EQ(server->requestTargets().size(), 2u);
}

TEST_F(FeedbackTest, TheWorkerShowsTheOutcomeAndAllowsARetryAfterAFailure)
{
    AppState& app = getAppState();
    server->setReply({.body = "Received, thanks"});
    // The app state is read right after the call returns, so the worker must set the result, its
    // visibility and the sent flag before it returns.
    feedbackWorker("Works well");
    EXPECT_TRUE(app.showFeedbackResult);
    EXPECT_TRUE(app.feedbackSent) << "the input stays disabled after a success";
    EXPECT_EQ(app.feedbackResult.get(), "Received, thanks");

    server->setReply({.body = "error 502"});
    // Sent after a success, which left feedbackSent true. A 502 answer then clears it again.
    feedbackWorker("Again");
    EXPECT_TRUE(app.showFeedbackResult);
    EXPECT_FALSE(app.feedbackSent) << "a failure enables the input again";
    EXPECT_EQ(app.feedbackResult.get(), "(502) The server seems to have a problem... Please try again later. ");
}

// appendResponse has the shape of a libcurl write callback: it gets size times count bytes and
// returns how many it appended. Returning fewer than offered makes libcurl end the transfer with a
// write error.
TEST(AppendResponse, TakesWhatFitsUnderTheLimit)
{
    const std::string chunk(1000, 'z');
    const struct {
        const char* name;
        size_t before;
        size_t size;
        size_t count;
        size_t taken;
    } cases[] = {
        {"all of a small chunk", 0, 1, 1000, 1000},
        {"items of several bytes", 0, 10, 100, 1000},
        {"only the room left", feedbackBodyLimit - 10, 1, 1000, 10},
        {"nothing once full", feedbackBodyLimit, 1, 1000, 0},
        {"nothing for a size that overflows", 0, SIZE_MAX / 2, 3, 0},
    };
    for (const auto& c : cases) {
        std::string body(c.before, 'a');
        // Capped at 1000 bytes plus one, because SIZE_MAX / 2 times 3 wraps around. For 10 times
        // 100 the buffer is 1001 bytes.
        std::vector<char> data(std::min<size_t>(c.size * c.count, 1000) + 1, 'z');
        EXPECT_EQ(appendResponse(data.data(), c.size, c.count, &body), c.taken) << c.name;
        // The body grows by exactly the count reported. At limit minus 10, a 1000-byte chunk adds
        // just 10.
        EXPECT_EQ(body.size(), c.before + c.taken) << c.name;
    }
}

} // namespace
