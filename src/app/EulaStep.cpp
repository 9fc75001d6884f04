/*
 * Runs the licence step. When no readable acceptance marker exists, it loads the agreement text,
 * installs eulaFrame as the frame callback and runs the screen loop until the Accept button sets
 * AppState::eulaAccepted. The loop's predicate then writes the marker so that later starts skip
 * the screen; a marker that cannot be written costs only a warning, not the acceptance. eulaFrame
 * draws the background, a centred heading, the wrapped text in a bordered child and the button,
 * every frame.
 */
#include "app/EulaStep.h"

#include "app/BackgroundWindow.h"
#include "app/EarlyScreenWindow.h"
#include "app/ScreenLoop.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "interface/InterfaceWindow.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"

#include <imgui.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Line ends become single line feeds, as a text-mode read gives them.
std::string withLineFeeds(std::string text)
{
    // Each CR directly before an LF is dropped, so "a\r\nb" becomes "a\nb". A lone CR, or one at
    // the very end, is kept.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

bool writeMarker()
{
    // The file is truncated, so any earlier content is replaced.
    std::ofstream marker(eulaMarkerFile(), std::ios::out | std::ios::trunc);
    marker << eulaMarkerText;
    marker.close();
    std::error_code error;
    // Success needs both a stream with no error after close and a regular file at the path. The
    // error_code form keeps is_regular_file from throwing.
    return marker.good() && std::filesystem::is_regular_file(eulaMarkerFile(), error);
}

} // namespace

std::filesystem::path eulaFile()
{
    return licenseDirectory / "EULA.txt";
}

std::filesystem::path eulaMarkerFile()
{
    return configDirectory / "EULA_accepted.txt";
}

bool runEulaStep()
{
    // A marker that cannot be read does not show that the EULA was accepted.
    if (checkFile(eulaMarkerFile(), "EULA") == FileCheck::Readable)
        return true;

    AppState& app = getAppState();
    // Read in binary; line ends are normalised afterwards by withLineFeeds.
    std::ifstream file(eulaFile(), std::ios::binary);
    if (!file.is_open()) {
        sendMessage(ErrorPopup, "EULA", "Could not open EULA file!");
        return false;
    }
    app.frameCallback = eulaFrame;
    app.eulaText = withLineFeeds(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    const bool unreadable = file.bad();
    file.close();
    // Only a bad stream fails the step. An empty file passes and gets just the warning below.
    if (unreadable) {
        sendMessage(ErrorPopup, "EULA", "Could not open EULA file!");
        return false;
    }
    if (app.eulaText.empty())
        sendMessage(Warning, "EULA", "The EULA file " + eulaFile().string() + " is empty.");

    // The lambda returns false until Accept has been pressed. On the first true it writes the
    // marker and reports success, even when the write failed, in which case it adds the
    // permissions warning.
    return runScreenLoop([&app] {
        if (!app.eulaAccepted)
            return false;
        const bool written = writeMarker();
        sendMessage(Success, "Setup", "EULA accepted!");
        if (!written)
            sendMessage(WarningPopup, "EULA", "As soon as these permissions are granted, you only need to accept the EULA once!");
        return true;
    });
}

void eulaFrame()
{
    AppState& app = getAppState();
    beginUiFrame();
    drawBackgroundWindow();
    centerNextWindow(0.75f, false);
    ImGui::StyledBegin("EULA-Accept", nullptr, earlyScreenWindowFlags);

    const char* heading = "End User License Agreement";
    // Centres the heading: half the free width minus half the text width.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 0.5f * ImGui::GetContentRegionAvail().x
        - 0.5f * ImGui::CalcTextSize(heading).x);
    ImGui::TextUnformatted(heading);

    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The child leaves one frame height below it for the Accept button, which has the same height.
    const ImVec2 childSize(available.x, available.y - ImGui::GetFrameHeight());
    ImGui::StyledBeginChild("##child", childSize, true);
    // Shown as it stands: the text is never a format string.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(app.eulaText.data(), app.eulaText.data() + app.eulaText.size());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();

    if (ImGui::StyledButton("Accept", ImVec2(childSize.x, ImGui::GetFrameHeight())))
        app.eulaAccepted = true;
    ImGui::End();
    endUiFrame();
}
