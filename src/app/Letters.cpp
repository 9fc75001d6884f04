/*
 * Shows a one-time letter read from letter.txt in the letters directory before the main window,
 * and lets the user answer it. runLetterStep loads the text through readLetterFile and skips
 * letters that are disabled, missing or already read. Otherwise it hands letterFrame to the screen
 * loop as the frame callback until app.letterDone is set, then writes a marker file named after
 * the letter's hash. letterFrame keeps its timing, countdown and response in the state from
 * letterWindowState, and ends the letter through the continue button or when the countdown reaches
 * zero. A response is sent on another thread by sendLetterResponse.
 */
#include "app/Letters.h"

#include "app/BackgroundWindow.h"
#include "app/EarlyScreenWindow.h"
#include "app/Feedback.h"
#include "app/ScreenLoop.h"
#include "core/AppState.h"
#include "core/Hash.h"
#include "core/HelperThreads.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "interface/MinimalResources.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterManagers.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr const char* letterHeader = "A letter from the makers of Glimmerdrome";
constexpr const char* pauseHint = "Press CTRL + P to pause";
constexpr int64_t ticksPerMillisecond = 10'000;
// One character every 5 ms.
constexpr int64_t millisecondsPerCharacter = 5;
// A click skips the typewriter on by 100 characters.
constexpr int64_t clickSkipTicks = ticksPerSecond / 2;
// A response longer than this stops the countdown.
constexpr size_t responseStopsCountdown = 5;

// Checks for well-formed UTF-8. Each lead byte gives the sequence length and its payload bits,
// continuation bytes must match 10xxxxxx, and the decoded value must not be overlong, a surrogate
// or above U+10FFFF. Example: C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80,
// so it passes; C0 80 decodes to 0, below 0x80, and fails.
bool isUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here instead of being read past the end.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest value each length may encode, indexed by length; a smaller value is an
        // overlong form. Indices 0 and 1 are never read.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Looks for a regular file named exactly markerName directly in lettersDirectory. A directory that
// cannot be listed is warned about and counts as no marker, so the letter is shown again.
bool markerPresent(const std::string& markerName)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(lettersDirectory, error);
    if (error) {
        sendMessage(Warning, "Letter",
            "Could not look for read letters in " + lettersDirectory.string() + ": " + error.message());
        return false;
    }
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        std::error_code status;
        if (entries->is_regular_file(status) && entries->path().filename().string() == markerName)
            return true;
    }
    if (error)
        sendMessage(Warning, "Letter",
            "Could not look for read letters in " + lettersDirectory.string() + ": " + error.message());
    return false;
}

// A marker that cannot be written is not reported: the letter simply comes
// again at the next start.
void writeMarker(const std::string& letterText)
{
    // The marker holds the full letter text; trunc replaces any earlier content of a file with the
    // same name.
    std::ofstream marker(lettersDirectory / letterMarkerName(letterText), std::ios::out | std::ios::trunc | std::ios::binary);
    if (marker.is_open() && marker.good())
        marker << letterText;
}

void drawWrapped(const char* begin, const char* end)
{
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(begin, end);
    ImGui::PopTextWrapPos();
}

// The continue button: the icon at size x size whose area lights up under
// the pointer; true in the frame of the click.
bool continueButton(const std::shared_ptr<TextureVK>& icon, float size)
{
    const ImVec2 position = ImGui::GetCursorScreenPos();
    // The invisible button claims the square and takes the click. The highlight and then the icon
    // are drawn over it on the window draw list, so the icon stays on top. With no icon or texture
    // id, only the highlight appears.
    const bool pressed = ImGui::InvisibleButton("##LetterContinue", ImVec2(size, size));
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered())
        list->AddRectFilled(position, ImVec2(position.x + size, position.y + size), IM_COL32(255, 255, 255, 40),
            ImGui::GetStyle().FrameRounding);
    if (ImTextureID id = icon ? icon->getImGuiTextureId() : nullptr)
        list->AddImage(id, position, ImVec2(position.x + size, position.y + size));
    return pressed;
}

// Centres a box in the space left under the middle area, less 3% of the sheet height. Its first
// line holds the pause hint and its second a progress bar with the seconds label. Width is
// max(0.85 * letterWidth - 200, hint width) + 10: a sheet 800 wide gives 480 + 10 = 490 when the
// hint is narrower. A stopped countdown draws the whole box disabled.
void drawCountdownBox(float letterWidth, float letterHeight, const LetterWindowState& state, int duration)
{
    const float fontSize = ImGui::GetFontSize();
    ImVec2 available = ImGui::GetContentRegionAvail();
    available.y -= 0.03f * letterHeight;
    const ImVec2 size(std::max(0.85f * letterWidth - 200.0f, ImGui::CalcTextSize(pauseHint).x) + 10.0f, 2.0f * fontSize);
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + 0.5f * (available.x - size.x), cursor.y + 0.5f * (available.y - size.y)));

    if (!state.countdownRunning)
        ImGui::BeginDisabled();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::CalcTextSize("0").x, 10.0f));
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##LetterCountdown", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);

    ImGui::SetCursorPosX(0.5f * (ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(pauseHint).x));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0.2f));
    ImGui::TextUnformatted(pauseHint);
    ImGui::PopStyleColor();

    const float barHeight = fontSize / 6.0f;
    // Leaves room for a label as wide as "000s" plus the spacing, so up to three digits fit beside
    // the bar.
    const float barWidth = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("000s").x - ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPos(ImVec2(0.0f, fontSize + 0.5f * (size.y - fontSize - barHeight)));
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(0, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0.1f));
    // The part of the countdown used up: a duration of 120 with 90 seconds left gives 1 - 90/120 =
    // 0.25. A duration of zero or less shows a full bar instead of dividing by it.
    const float fraction = duration > 0 ? 1.0f - static_cast<float>(state.remainingSeconds) / static_cast<float>(duration) : 1.0f;
    ImGui::ProgressBar(fraction, ImVec2(barWidth, barHeight), "");
    ImGui::PopStyleColor(2);

    ImGui::SameLine();
    ImGui::SetCursorPosY(fontSize);
    const std::string label = std::to_string(state.remainingSeconds) + "s";
    // Every button colour is transparent and the padding is zero, so the label reads as plain text
    // one line high.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::PlainButton(label.c_str(), ImVec2(0.0f, fontSize));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);

    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    if (!state.countdownRunning)
        ImGui::EndDisabled();
}

} // namespace

std::filesystem::path letterFile()
{
    return lettersDirectory / "letter.txt";
}

// Returns the letter text, or an empty string when there is nothing to show. A missing file is
// silent. A file that cannot be sized, opened or read, or that is too large or empty, gives a
// warning. Text that is not UTF-8 is warned about but still returned.
std::string readLetterFile()
{
    const std::filesystem::path path = letterFile();
    std::error_code error;
    // Only a confirmed absence returns quietly; if the existence query itself fails, the checks
    // below run and report.
    if (!std::filesystem::exists(path, error) && !error)
        return {};
    // A letter that is there but cannot be read is said so, with the reason.
    if (checkFile(path, "Letter") == FileCheck::Unreadable)
        return {};
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file.is_open()) {
        sendMessage(Warning, "Letter", "Could not read the letter file " + path.string() + ".");
        return {};
    }
    if (size > letterFileLimit) {
        sendMessage(Warning, "Letter",
            "The letter file " + path.string() + " holds " + std::to_string(size) + " bytes, more than the "
                + std::to_string(letterFileLimit) + " a letter may have; it is not shown.");
        return {};
    }
    // Reads the whole stream; bad() signals a read failure, while reaching end of file is not
    // treated as one.
    std::string text(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>{});
    if (file.bad()) {
        sendMessage(Warning, "Letter", "Could not read the letter file " + path.string() + ".");
        return {};
    }
    if (text.empty()) {
        sendMessage(Warning, "Letter", "The letter file " + path.string() + " is empty.");
        return {};
    }
    if (!isUtf8(text))
        sendMessage(Warning, "Letter",
            "The letter file " + path.string() + " is not UTF-8 text; it is shown byte for byte.");
    return text;
}

// Uses the decimal value of fnv1a64 over the text, so the same text always maps to the same marker
// and any edit to the letter makes it unread again.
std::string letterMarkerName(const std::string& letterText)
{
    return std::to_string(fnv1a64(letterText)) + ".txt";
}

// Both texts go inside single quotes as they are, with no escaping of quotes they contain.
std::string letterResponseText(const std::string& letterText, const std::string& response)
{
    return "Response to letter: '" + letterText + "',  The user writes: '" + response + "'";
}

LetterWindowState& letterWindowState()
{
    // Allocated on the first call and never destroyed, so the state stays usable even while static
    // objects are destroyed at exit.
    static auto& state = *new LetterWindowState;
    return state;
}

// Returns true at once when letters are disabled, there is no letter or it was already read; the
// disabled check is skipped while guiParameterManager is null. Otherwise it returns what
// runScreenLoop returns.
bool runLetterStep()
{
    AppState& app = getAppState();
    if (guiParameterManager && !guiParameterManager->showLetters->value) {
        sendMessage(Info, "Letter", "Letters are disabled!");
        return true;
    }
    // A text already in app.letterText is kept and not read from the file again.
    if (app.letterText.empty())
        app.letterText = readLetterFile();
    if (app.letterText.empty()) {
        sendMessage(Info, "Letter", "No letter today!");
        return true;
    }
    if (markerPresent(letterMarkerName(app.letterText))) {
        sendMessage(Info, "Letter", "Letter already read!");
        return true;
    }
    app.frameCallback = letterFrame;
    // The marker is written only once letterDone is seen, so the letter counts as read only after
    // the button or the countdown ended it.
    return runScreenLoop([&app] {
        if (!app.letterDone)
            return false;
        writeMarker(app.letterText);
        return true;
    });
}

// All timing is relative to state.startTime: the typewriter shows elapsed milliseconds / 5 bytes
// and the countdown shows duration minus whole elapsed seconds. Moving startTime back on a click
// therefore advances both, bringing the countdown's end half a second closer.
void letterFrame()
{
    AppState& app = getAppState();
    LetterWindowState& state = letterWindowState();
    const int64_t now = currentTimeTicks();
    const int duration = guiParameterManager ? guiParameterManager->letterCountdownDuration->value : 120;
    if (!state.started) {
        state.started = true;
        state.startTime = now;
    }
    // Updated only while the countdown runs, so a stopped countdown keeps its last value. Example:
    // a duration of 120 with 30.4 s elapsed gives 120 - 30 = 90.
    if (state.countdownRunning)
        state.remainingSeconds = duration - static_cast<int>((now - state.startTime) / ticksPerSecond);
    // Dear ImGui still holds the clicks of the frame before.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        state.startTime -= clickSkipTicks;

    beginUiFrame();
    drawBackgroundWindow();

    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, ImVec4(0, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, ImVec4(0, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, ImVec4(0, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 2.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));

    centerNextWindow(0.75f, false);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBegin("Letter", nullptr, earlyScreenWindowFlags);

    // The sheet: 4:3, as large as fits, centred.
    const ImVec2 available = ImGui::GetContentRegionAvail();
    ImVec2 sheet;
    ImVec2 cursor = ImGui::GetCursorPos();
    // Height decides when the area is wider than 4:3: 1200 x 600 gives an 800 x 600 sheet moved
    // 200 right. Otherwise the sheet spans the width and is centred vertically. A height of zero
    // or less also takes that branch, so the ratio is never divided by zero.
    if (available.y > 0.0f && available.x / available.y > 4.0f / 3.0f) {
        sheet = ImVec2(4.0f * available.y / 3.0f, available.y);
        cursor.x += 0.5f * (available.x - sheet.x);
    } else {
        sheet = ImVec2(available.x, 3.0f * available.x / 4.0f);
        cursor.y += 0.5f * (available.y - sheet.y);
    }
    const float W = sheet.x;
    const float H = sheet.y;
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::SetCursorPos(cursor);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##LetterChild", sheet, true, fixed);

    const std::shared_ptr<TextureVK>& paper = getMinimalResources().letterPaperImage;
    if (ImTextureID id = paper ? paper->getImGuiTextureId() : nullptr)
        ImGui::Image(id, sheet, ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));

    const float fontSize = ImGui::GetFontSize();
    ImGui::SetCursorPos(ImVec2(0.5f * (W - 0.85f * W), 50.0f));
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##HeaderChild", ImVec2(0.85f * W, fontSize), true);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 2.0f);
    drawWrapped(letterHeader, letterHeader + std::strlen(letterHeader));
    ImGui::EndChild();

    const int64_t elapsedMs = std::max<int64_t>(0, (now - state.startTime) / ticksPerMillisecond);
    // Capped at the text size; one second elapsed gives 1000 / 5 = 200. The count is in bytes, not
    // characters.
    const size_t visible = std::min(app.letterText.size(), static_cast<size_t>(elapsedMs / millisecondsPerCharacter));

    // The middle area is 0.7 W by 0.5 H, centred on the sheet. Its upper half holds the letter and
    // the rest holds the response box.
    const ImVec2 middle(0.7f * W, 0.5f * H);
    ImGui::SetCursorPos(ImVec2(0.5f * (W - middle.x), 0.5f * (H - middle.y)));
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##MiddleChild", middle, true);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##ContentChild", ImVec2(0.0f, 0.5f * middle.y), true);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 2.0f);
    drawWrapped(app.letterText.data(), app.letterText.data() + visible);
    ImGui::EndChild();
    ImGui::Spacing();
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild("##ResponseChild", ImVec2(0.0f, 0.0f), true);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 2.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0.5f));
    const char* prompt = "Want to write a response?";
    drawWrapped(prompt, prompt + std::strlen(prompt));
    ImGui::PopStyleColor();
    // A one-shot request: SetKeyboardFocusHere focuses the next widget, the response input, and
    // clearing the flag keeps focus from being forced every frame.
    if (state.focusRequest) {
        state.focusRequest = false;
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, ImVec4(0, 0, 0, 0.2f));
    ImGui::InputTextMultiline("Enter Feedback", state.response, sizeof state.response, ImGui::GetContentRegionAvail());
    ImGui::PopStyleColor(2);
    ImGui::EndChild();
    ImGui::EndChild();

    // Checked after the input is drawn, so text typed this frame already counts. Nothing here
    // restarts a stopped countdown.
    const size_t responseLength = std::strlen(state.response);
    if (responseLength > responseStopsCountdown)
        state.countdownRunning = false;
    if (ImGui::GetIO().KeyCtrl && ImGui::IsKeycodePressed(SDLK_p, true))
        state.countdownRunning = false;
    drawCountdownBox(W, H, state, duration);

    const float R = 0.12f * H;
    // The button square is 0.12 H wide, with its bottom-right corner half a side in from the
    // sheet's corner.
    ImGui::SetCursorPos(ImVec2(W - R - 0.5f * R, H - R - 0.5f * R));
    MinimalResources& resources = getMinimalResources();
    const bool withResponse = responseLength > 0;
    const bool pressed = continueButton(withResponse ? resources.letterSendIcon : resources.letterContinueIcon, R);
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted(withResponse ? "Continue and send response" : "Continue");
        ImGui::EndTooltip();
    }
    // Only a press sends a response; a countdown that runs out ends the letter without sending
    // what was typed.
    if (pressed) {
        if (withResponse)
            startSendingThread(sendLetterResponse, letterResponseText(app.letterText, state.response));
        app.letterDone = true;
    }

    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    ImGui::EndChild();
    ImGui::End();
    endUiFrame();

    if (state.remainingSeconds <= 0)
        app.letterDone = true;
}

// Passed to startSendingThread by letterFrame. sendFeedback fills result, and the outcome message
// is posted through writeFromHelperThread instead of calling sendMessage from this thread.
void sendLetterResponse(std::string text)
{
    std::string result;
    const bool sent = sendFeedback(std::move(text), result);
    writeFromHelperThread([&] {
        if (sent)
            sendMessage(Info, "Letter Response", "Your letter response has been sent successfully!");
        else
            sendMessage(Warning, "Letter Response", "Your letter response could not be sent (" + result + ").");
    });
}
