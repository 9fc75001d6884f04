// The feedback and letter-response threads while the interface draws: both
// write what the panels read (the feedback result and its flags, the message
// list) while frames of the main window with the Feedback and Messages
// panels run. Under scripts/tsan.sh a race between them fails the run.

#include "AppTestSupport.h"
#include "PanelTestSupport.h"

#include "app/Feedback.h"
#include "app/Letters.h"
#include "app/MainWindow.h"
#include "app/PanelDispatcher.h"
#include "core/AppState.h"
#include "core/Messages.h"

#include "support/GpuTestEnvironment.h"
#include "support/InterfaceHarness.h"
#include "support/LoopbackHttpsServer.h"

#include <memory>
#include <string>

namespace {

class SendingThreads : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        server = std::make_unique<nettest::LoopbackHttpsServer>(root / "server");
        FeedbackConnection connection;
        connection.endpoint = server->endpoint();
        connection.caFile = server->caFile().string();
        setFeedbackConnection(connection);
    }

    void TearDown() override
    {
        AppState& app = getAppState();
        app.openPanels[PanelFeedback] = false;
        app.openPanels[PanelMessages] = false;
        app.feedbackSent = false;
        app.showFeedbackResult = false;
        app.feedbackResult.set("Nothing sent yet. Please check back later.");
        setFeedbackConnection({});
        InterfaceTest::TearDown();
    }

    std::filesystem::path root;
    std::unique_ptr<nettest::LoopbackHttpsServer> server;
};

TEST_F(SendingThreads, FeedbackAndALetterResponseWhileFramesAreDrawn)
{
    AppState& app = getAppState();
    const std::string sentText = "Your letter response has been sent successfully!";
    // Both answers wait until both requests are in: the threads are under
    // way while the frames below are drawn, and answer while they still are.
    server->setReply({.body = "Thanks from the loopback", .answerTogether = 2});
    app.openPanels[PanelFeedback] = true;
    app.openPanels[PanelMessages] = true;
    ui.frame([] { drawMainWindow(); drawPanels(); });

    startSendingThread(feedbackWorker, "Drawn while sending");
    startSendingThread(sendLetterResponse, letterResponseText("A letter", "An answer"));
    auto done = [&] {
        return app.feedbackResult.get() == "Thanks from the loopback" && gputest::hasMessage(Info, "Letter Response", sentText);
    };
    int frames = 0;
    for (; frames < 3000 && !done(); ++frames)
        ui.frame([] { drawMainWindow(); drawPanels(); });
    ASSERT_TRUE(done()) << "after " << frames << " frames";
    EXPECT_EQ(server->requestTargets().size(), 2u);
    EXPECT_TRUE(app.feedbackSent);
    ui.frame([] { drawMainWindow(); drawPanels(); });
    EXPECT_NE(paneltest::panelText("Feedback").find("FeedbackResult"), std::string::npos) << "the answer is offered";
}

} // namespace
