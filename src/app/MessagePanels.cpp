// The "Messages" panel (every stored report, newest first) and the
// "Parameter Changes" panel (the redo and undo stacks as one history).

#include "app/Panels.h"

#include "app/HoverTooltip.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterChangeView.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterChange.h"

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Longer texts are cut to this many bytes in the table; the tooltip shows all.
constexpr size_t shownTextLength = 70;
// Fixed-fit sizing lets each of the three columns (copy button, title, text) take the width of its
// contents instead of sharing the table width.
constexpr ImGuiTableFlags messagesTableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders
    | ImGuiTableFlags_SizingFixedFit;

// Each popup level is a darker shade of its plain level, so both kinds look alike in the list; any
// other level value is drawn white.
ImVec4 levelColour(int level)
{
    switch (level) {
    case Info: return ImVec4(0.0f, 0.8f, 0.8f, 1.0f);
    case Success: return ImVec4(0.0f, 1.0f, 0.0f, 1.0f);
    case Warning: return ImVec4(1.0f, 1.0f, 0.0f, 1.0f);
    case WarningPopup: return ImVec4(0.8f, 0.8f, 0.0f, 1.0f);
    case Error: return ImVec4(1.0f, 0.0f, 0.0f, 1.0f);
    case ErrorPopup: return ImVec4(0.8f, 0.0f, 0.0f, 1.0f);
    default: return ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// Draws one table row with three columns. The index comes from the stored order (0 is the oldest),
// so a row keeps the same ID while newer messages are added after it.
void drawMessageRow(const GlimmerdromeMessage& message, int index, bool newest)
{
    const ImVec4 colour = levelColour(message.getLevel());
    ImGui::TableNextRow();
    // Only the newest message, the last one stored, gets a translucent grey background, which
    // marks it at the top of the list.
    if (newest)
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, IM_COL32(100, 100, 100, 100));

    ImGui::TableNextColumn();
    // Every row's copy button has the same empty label, so the row index is pushed to keep the
    // button IDs apart.
    ImGui::PushID(index);
    if (iconButton(getInterfaceElements().copyIcon, "", IconButtonPlain))
        ImGui::SetClipboardText(message.getLogLine().c_str());
    ImGui::PopID();
    if (beginStyledItemTooltip()) {
        ImGui::TextUnformatted("Copy to clipboard");
        ImGui::EndTooltip();
    }

    ImGui::TableNextColumn();
    ImGui::TextColored(colour, "%s", message.getTitle().c_str());

    ImGui::TableNextColumn();
    const std::string text = message.getText();
    // A text of up to 70 bytes is shown whole. A 100-byte text shows its first 70 bytes followed
    // by "...", and hovering over it shows all 100.
    if (text.size() <= shownTextLength) {
        ImGui::TextColored(colour, "%s", text.c_str());
        return;
    }
    const std::string cut = text.substr(0, shownTextLength) + "...";
    ImGui::TextColored(colour, "%s", cut.c_str());
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextColored(colour, "%s", text.c_str());
        ImGui::EndTooltip();
    }
}

} // namespace

// Works on a per-frame copy of the store. The rows go into a scrolling child, and the delete
// button, count button and developer buttons go on one row beneath it.
void drawMessagesPanel()
{
    AppState& app = getAppState();
    bool& open = app.openPanels[PanelMessages];
    if (!open)
        return;

    centerNextWindow(0.65f, true);
    beginStyledWindow("Messages", &open, ImGuiWindowFlags_NoCollapse);

    // A copy: the letter thread and host render threads append while we draw.
    std::vector<std::shared_ptr<GlimmerdromeMessage>> messages = getMessages();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The child's height is the available height less one frame and one item spacing, which leaves
    // exactly one button row below it.
    ImGui::StyledBeginChild("Messages Child",
        ImVec2(available.x, available.y - (ImGui::GetFrameHeight() + style.ItemSpacing.y)), true, 0);
    // An empty list shows the hint, and the table is still begun and ended with no rows.
    if (messages.empty())
        grayText("No messages.");
    if (ImGui::BeginTable("Messages Table", 3, messagesTableFlags, ImVec2(0, 0), 0.0f)) {
        // Walks the copy from its last element back to the first, so the newest message comes
        // first.
        for (int i = static_cast<int>(messages.size()) - 1; i >= 0; --i)
            drawMessageRow(*messages[i], i, i == static_cast<int>(messages.size()) - 1);
        ImGui::EndTable();
    }
    ImGui::EndChild();

    if (iconButton(getInterfaceElements().deleteIcon, "", IconButtonRed)) {
        clearMessages();
        // The status icon goes back to "works fine" with the list.
        setHighestMessageLevel(Info);
        // Also empties the local copy, so in this same frame the label reads "0 Messages" and
        // "copy all" copies nothing.
        messages.clear();
    }

    ImGui::SameLine();
    const std::string countLabel = std::to_string(messages.size()) + " Messages";
    if (ImGui::StyledButton(countLabel.c_str())) {
        std::string all;
        // Copies in stored order, oldest first, with each log line ending in a newline.
        for (const auto& message : messages)
            all += message->getLogLine() + "\n";
        ImGui::SetClipboardText(all.c_str());
    }
    hoverTooltip("Copy all to Clipboard");

    if (app.developerOptions) {
        ImGui::SameLine();
        // These buttons send popup-level messages so the popup handling can be tried out.
        if (coloredButton("Dummy Warning", Color(1.0f, 0.5f, 0.0f, 1.0f), ImVec2(0, 0)))
            sendMessage(WarningPopup, "Dummy Warning", "This is a dummy warning.");
        ImGui::SameLine();
        if (coloredButton("Dummy Error", Color(1.0f, 0.0f, 0.0f, 1.0f), ImVec2(0, 0)))
            sendMessage(ErrorPopup, "Dummy Error", "This is a dummy error.");
    }
    ImGui::End();
}

void drawParameterChangesPanel()
{
    bool& open = getAppState().openPanels[PanelParameterChanges];
    if (!open)
        return;

    // The fixed position and size apply only in the frame the window appears, so the user's later
    // moves and resizes are kept.
    ImGui::SetNextWindowPos(ImVec2(400, 400), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(800, 400), ImGuiCond_Appearing);
    beginStyledWindow("Parameter Changes", &open, ImGuiWindowFlags_NoCollapse);

    // Empties both stacks at once.
    if (iconButton(getInterfaceElements().deleteIcon, "", IconButtonRed)) {
        undoStack.clear();
        redoStack.clear();
    }
    hoverTooltip("Clear Undo/Redo Stacks (permanently!)");

    // Copies, so that the records stay alive for this frame's drawing.
    const ChangeStack redo = redoStack;
    const ChangeStack undo = undoStack;
    // Redo records are drawn in stack order, then undo records from last to first. An empty stack
    // draws no heading.
    if (!redo.empty()) {
        ImGui::TextUnformatted("Redo Stack:");
        for (const auto& change : redo)
            drawParameterChange(*change, false);
    }
    if (!undo.empty()) {
        ImGui::TextUnformatted("Undo Stack:");
        for (auto change = undo.rbegin(); change != undo.rend(); ++change)
            drawParameterChange(**change, false);
    }
    if (redo.empty() && undo.empty())
        grayText("No Parameter Changes!");
    ImGui::End();
}
