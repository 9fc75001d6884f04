// The Feedback panel, drawn by the interface harness, sending to a loopback
// HTTPS server, also while a letter response is sent and frames are drawn.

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

#include <SDL.h>

#include <vector>

namespace {

class FeedbackPanel : public uitest::InterfaceTest {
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
        getAppState().openPanels[PanelFeedback] = false;
        setFeedbackConnection({});
        InterfaceTest::TearDown();
    }

    void draw()
    {
        ui.frame([] { drawFeedbackPanel(); });
    }

    // Where the panel shows a text, and all it shows.
    static ImVec2 textAt(const std::string& text) { return paneltest::textCentre("Feedback", text); }
    static std::string panelText() { return paneltest::panelText("Feedback"); }

    std::filesystem::path root;
    std::unique_ptr<nettest::LoopbackHttpsServer> server;
};

TEST_F(FeedbackPanel, SendsTheTypedTextOnceAndShowsTheAnswer)
{
    AppState& app = getAppState();
    draw();
    EXPECT_EQ(uitest::windowDrawnLastFrame("Feedback"), nullptr) << "a closed panel draws nothing";

    app.openPanels[PanelFeedback] = true;
    draw();
    draw();
    const std::string placeholder = "Yourfeedbackishighlyappreciated!";
    EXPECT_NE(panelText().find(placeholder), std::string::npos);
    EXPECT_EQ(panelText().find("FeedbackResult"), std::string::npos);

    // Nothing to send yet: the button is disabled.
    const ImVec2 send = textAt("SendFeedback");
    ui.click(send, [this] { draw(); });
    EXPECT_FALSE(app.feedbackSent);
    EXPECT_TRUE(server->requestTargets().empty());

    server->setReply({.body = "100% read, %s %n"});
    ui.click(textAt(placeholder), [this] { draw(); });
    ui.typeText("Nice tool");
    draw();
    draw();
    EXPECT_EQ(panelText().find(placeholder), std::string::npos) << "typed text hides the placeholder";
    EXPECT_NE(panelText().find("Nicetool"), std::string::npos);
    ui.click(send, [this] { draw(); });
    ASSERT_TRUE(server->waitForRequests(1));
    for (int i = 0; i < 3000 && app.feedbackResult.get() != "100% read, %s %n"; ++i)
        SDL_Delay(10);
    draw();
    EXPECT_EQ(server->requestTargets(),
        std::vector<std::string>{"/feedback?Nice%20tool%20%281.1.0%20%7C%20Standalone%20%7C%20Linux%29"});
    EXPECT_TRUE(app.feedbackSent);
    EXPECT_TRUE(app.showFeedbackResult);

    // After a success the input stays disabled: more typing changes nothing
    // and the button sends nothing.
    ui.click(textAt("Nicetool"), [this] { draw(); });
    ui.typeText("!");
    draw();
    ui.click(send, [this] { draw(); });
    EXPECT_NE(panelText().find("Nicetool"), std::string::npos);
    EXPECT_EQ(panelText().find("Nicetool!"), std::string::npos);
    EXPECT_EQ(server->requestTargets().size(), 1u);

    // The answer is shown as it came, never as a format.
    ui.mouseMove(textAt("FeedbackResult"));
    for (int i = 0; i < 60; ++i)
        draw();
    ImGuiWindow* tooltip = uitest::windowDrawnLastFrame("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(uitest::drawnText(*tooltip->DrawList), "100%read,%s%n");
    app.feedbackSent = false;
    app.showFeedbackResult = false;
}

// The feedback thread and a letter-response thread while the interface
// draws: both write what the panels read (the feedback result and its flags,
// the message list) while frames of the main window with the Feedback and
// Messages panels run. Under scripts/tsan.sh a race between them fails.
TEST_F(FeedbackPanel, FeedbackAndALetterResponseSentWhileFramesAreDrawn)
{
    AppState& app = getAppState();
    const std::string sentText = "Your letter response has been sent successfully!";
    // Both answers wait until both requests are in: the threads are under
    // way while the frames below are drawn, and answer while they still are.
    server->setReply({.body = "Thanks from the loopback", .answerTogether = 2});
    app.openPanels[PanelFeedback] = true;
    app.openPanels[PanelMessages] = true;
    auto frame = [this] { ui.frame([] { drawMainWindow(); drawPanels(); }); };
    frame();

    startSendingThread(feedbackWorker, "Drawn while sending");
    startSendingThread(sendLetterResponse, letterResponseText("A letter", "An answer"));
    auto done = [&] {
        return app.feedbackResult.get() == "Thanks from the loopback" &&
               gputest::hasMessage(Info, "Letter Response", sentText);
    };
    int frames = 0;
    for (; frames < 3000 && !done(); ++frames)
        frame();
    ASSERT_TRUE(done()) << "after " << frames << " frames";
    EXPECT_EQ(server->requestTargets().size(), 2u);
    EXPECT_TRUE(app.feedbackSent);
    frame();
    EXPECT_NE(panelText().find("FeedbackResult"), std::string::npos) << "the answer is offered";

    app.openPanels[PanelMessages] = false;
    app.feedbackSent = false;
    app.showFeedbackResult = false;
    app.feedbackResult.set("Nothing sent yet. Please check back later.");
}

} // namespace
