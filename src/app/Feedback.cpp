/*
 * Sends the user's feedback text to a configured HTTPS endpoint on a detached worker thread and
 * shows the outcome in the Feedback panel. The connection settings live in one mutex-guarded
 * object, and each send reads them as a copy. sendFeedback appends a version suffix and
 * URL-escapes the text into a GET request with peer and host verification and time-outs. It
 * collects the answer through appendResponse under a size cap and then judges it. feedbackWorker
 * publishes its flags and result to the app state through writeFromHelperThread, and the panel
 * reads them while drawing.
 */
#include "app/Feedback.h"

#include "core/AppState.h"
#include "core/HelperThreads.h"
#include "core/Messages.h"
#include "core/Version.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/StyledDrawing.h"

#include <curl/curl.h>
#include <imgui.h>

#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr const char* platformName = "Linux";

// The settings together with the mutex that guards them; every read and write of connection takes
// the lock.
struct ConnectionSetting {
    std::mutex mutex;
    FeedbackConnection connection;
};

ConnectionSetting& connectionSetting()
{
    // Allocated once and never destroyed, so it stays valid for detached threads still running
    // while static objects are torn down at exit.
    static auto& setting = *new ConnectionSetting;
    return setting;
}

size_t writeCallback(char* data, size_t size, size_t count, void* body)
{
    // The opaque pointer is the body string registered with CURLOPT_WRITEDATA.
    return appendResponse(data, size, count, static_cast<std::string*>(body));
}

// The outcome of a transfer that went through: the answer, unless it names a
// server problem.
bool judgeAnswer(const std::string& body, std::string& result)
{
    // Any occurrence of "502" or "504" anywhere in the body counts as a server problem and is
    // reported as a failure with a fixed message.
    if (body.find("502") != std::string::npos) {
        result = "(502) The server seems to have a problem... Please try again later. ";
        return false;
    }
    if (body.find("504") != std::string::npos) {
        result = "(504) The server seems to have a problem... Please try again later. ";
        return false;
    }
    result = body;
    return true;
}

std::string transferFailure(CURLcode code)
{
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        return "Could not resolve host name.. Are you connected to the internet?";
    return curl_easy_strerror(code);
}

} // namespace

void setFeedbackConnection(FeedbackConnection connection)
{
    ConnectionSetting& setting = connectionSetting();
    std::lock_guard lock(setting.mutex);
    setting.connection = std::move(connection);
}

FeedbackConnection getFeedbackConnection()
{
    ConnectionSetting& setting = connectionSetting();
    std::lock_guard lock(setting.mutex);
    // Returns a copy, so the caller keeps a consistent snapshot even if another thread replaces
    // the settings meanwhile.
    return setting.connection;
}

std::string builtFeedbackEndpoint()
{
    return GLIMMERDROME_FEEDBACK_ENDPOINT;
}

std::string feedbackSuffix()
{
    return std::string(" (") + glimmerdromeVersion + " | " + getAppState().edition + " | " + platformName + ")";
}

void initializeNetworking()
{
    // libcurl's global state must not be set up while another thread uses
    // libcurl, nor torn down while a sending thread may still run: it is set
    // up once, before the first sending thread, and left to process exit.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool sendFeedback(std::string text, std::string& result)
{
    // One snapshot serves the whole send, so endpoint, CA file and time-outs always belong
    // together.
    const FeedbackConnection connection = getFeedbackConnection();
    if (connection.endpoint.empty()) {
        result = "Feedback is not set up in this build.";
        return false;
    }
    text += feedbackSuffix();
    initializeNetworking();

    CURL* curl = curl_easy_init();
    if (!curl) {
        result = "Failed to initialize libcurl. ";
        return false;
    }
    // curl_easy_escape takes an int length. A text longer than INT_MAX is treated like a failed
    // escape and reported as out of memory.
    char* escaped = text.size() <= static_cast<size_t>(std::numeric_limits<int>::max())
        ? curl_easy_escape(curl, text.data(), static_cast<int>(text.size()))
        : nullptr;
    if (!escaped) {
        curl_easy_cleanup(curl);
        result = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return false;
    }
    // The escaped text needs no further quoting; for example, "a b" becomes "a%20b".
    const std::string url = connection.endpoint + "/feedback?" + escaped;
    // Freed with curl_free as libcurl requires; url has already copied it.
    curl_free(escaped);

    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Only the https scheme is allowed, so an endpoint with any other scheme fails the transfer.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty caFile leaves libcurl's default trust store in place.
    if (!connection.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, connection.caFile.c_str());
    // A stalled server must not hold the thread for ever; time-outs on a
    // worker thread must not raise signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connection.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, connection.totalTimeoutMs);
    const CURLcode code = curl_easy_perform(curl);
    // The handle is cleaned up before the answer is judged; body is a separate string and outlives
    // it.
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        result = transferFailure(code);
        return false;
    }
    return judgeAnswer(body, result);
}

size_t appendResponse(char* data, size_t size, size_t count, std::string* body)
{
    // A zero return tells libcurl nothing was taken; for a non-empty chunk that ends the transfer
    // with a write error.
    if (!body || !data || size == 0 || count == 0)
        return 0;
    // A product that does not fit takes nothing, which fails the transfer.
    if (count > std::numeric_limits<size_t>::max() / size)
        return 0;
    const size_t offered = size * count;
    // Example: with 65530 bytes already held and 10 offered, room is 6, so 6 bytes are taken and
    // libcurl stops the transfer.
    const size_t room = body->size() < feedbackBodyLimit ? feedbackBodyLimit - body->size() : 0;
    const size_t taken = offered < room ? offered : room;
    body->append(data, taken);
    return taken;
}

void startSendingThread(void (*body)(std::string), std::string text)
{
    // Called before the thread exists, so the global set-up never runs alongside a sending thread.
    initializeNetworking();
    // Thread creation throws system_error when the system cannot start a thread; that is reported
    // as a warning and nothing is sent.
    try {
        std::thread(body, std::move(text)).detach();
    } catch (const std::system_error& error) {
        sendMessage(Warning, "Feedback", std::string("Could not start sending: ") + error.what());
    }
}

void feedbackWorker(std::string text)
{
    AppState& app = getAppState();
    // The flags are set first, so the panel disables its input and shows the result line while the
    // request runs. If the write does not go through, the send is abandoned.
    const bool started = writeFromHelperThread([&] {
        app.showFeedbackResult = true;
        app.feedbackSent = true;
    });
    if (!started)
        return;
    std::string result;
    const bool sent = sendFeedback(std::move(text), result);
    // A failed send clears feedbackSent, which enables the field and button again for another try;
    // a successful one keeps them disabled.
    writeFromHelperThread([&] {
        app.feedbackResult.set(result);
        if (!sent)
            app.feedbackSent = false;
    });
}

void drawFeedbackPanel()
{
    AppState& app = getAppState();
    bool& open = app.openPanels[PanelFeedback];
    if (!open)
        return;
    // Kept for the whole run, also while the panel is closed.
    static char text[256] = "";

    centerNextWindow(0.5f, true);
    const float line = ImGui::GetFrameHeightWithSpacing();
    // The size is fixed at 18 by 10 line heights and applied again every frame.
    ImGui::SetNextWindowSize(ImVec2(18.0f * line, 10.0f * line), ImGuiCond_Always);
    beginStyledWindow("Feedback", &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    InterfaceElements& icons = getInterfaceElements();
    const ImVec4 white(1, 1, 1, 1);

    drawIcon(*icons.privacyIcon, white);
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted("Your feedback is not associated with any personal data!");
        ImGui::EndTooltip();
    }

    // Read once, so the BeginDisabled/EndDisabled pair stays matched even if a worker changes the
    // flag during the frame.
    const bool sent = app.feedbackSent;
    if (sent)
        ImGui::BeginDisabled();
    const ImVec2 fieldStart = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    ImGui::InputTextMultiline("Enter Feedback", text, sizeof text,
        ImVec2(available.x, available.y - 3.0f * ImGui::GetFrameHeight()));
    const ImVec2 fieldEnd = ImGui::GetCursorScreenPos();
    // For an empty field the placeholder is drawn over its top-left corner, and the cursor is then
    // moved back below the field.
    const bool empty = text[0] == '\0';
    if (empty) {
        const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
        ImGui::SetCursorScreenPos(ImVec2(fieldStart.x + spacing.x, fieldStart.y + spacing.y));
        grayText("Your feedback is highly appreciated!");
        ImGui::SetCursorScreenPos(fieldEnd);
    }
    if (empty)
        ImGui::BeginDisabled();
    if (iconButton(icons.sendIcon, "Send Feedback", IconButtonGreen))
        startSendingThread(feedbackWorker, std::string(text));
    if (empty)
        ImGui::EndDisabled();
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted("Your feedback is highly appreciated!");
        ImGui::EndTooltip();
    }
    if (sent)
        ImGui::EndDisabled();

    // The letters icon appears only when more than 250 pixels remain beside the button. It is
    // pushed to the right edge: the remaining width cut to whole pixels, minus one frame height.
    if (ImGui::GetContentRegionAvail().x > 250.0f) {
        ImGui::SameLine();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + static_cast<float>(static_cast<int>(width)) - ImGui::GetFrameHeight());
        drawIcon(*icons.lettersOnIcon, white);
        if (ImGui::IsItemHovered() && beginStyledTooltip()) {
            ImGui::TextUnformatted("Note that we are not able to reply to your feedback using this form! Please refer to "
                                   "the 'Contact' section on the website.");
            ImGui::EndTooltip();
        }
    }

    if (app.showFeedbackResult) {
        ImGui::SeparatorText("");
        grayText("Feedback Result");
        if (ImGui::IsItemHovered() && beginStyledTooltip()) {
            // A copy is taken, and it is printed through "%s" so that percent signs in the
            // server's answer are not read as format directives.
            const std::string result = app.feedbackResult.get();
            ImGui::Text("%s", result.c_str());
            ImGui::EndTooltip();
        }
    }
    ImGui::End();
}
