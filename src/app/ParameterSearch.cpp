/*
 * Keeps one 256-byte search term for the whole run, draws the "Search Parameters" panel, and walks
 * the project and interface parameter trees to draw the widget of each match. drawSearchPanel
 * reads the term from its input field, then calls searchParameters for each tree. searchParameters
 * follows a manager's item list, taking the next parameter or the next group from two separate
 * cursors. A group is shown as a tree node only when countMatches finds hits among its collected
 * parameters; the node then recurses into the group. The field gets keyboard focus only the first
 * time the panel draws in a run.
 */
#include "app/ParameterSearch.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <variant>

namespace {

// One byte is kept for the terminator, so the term holds at most 255 characters.
constexpr size_t termCapacity = 256;
// Kept for the run: a reopened panel shows the last term again.
std::array<char, termCapacity> termBuffer{};
bool focusSearchField = true;

} // namespace

std::string searchTerm()
{
    // Reads up to the first NUL, so bytes left behind by a longer earlier term are never part of
    // the result.
    return std::string(termBuffer.data());
}

void setSearchTerm(const std::string& term)
{
    // Longer terms are cut: a 300-byte term copies 255 bytes and puts the NUL at index 255.
    const size_t length = std::min(term.size(), termCapacity - 1);
    std::memcpy(termBuffer.data(), term.data(), length);
    termBuffer[length] = '\0';
}

void drawIfMatches(const std::string& term, const ParameterVariant& parameter)
{
    std::visit(
        [&](const auto& typed) {
            // The variant holds a typed pointer, and a null pointer is skipped rather than
            // matched.
            if (typed && matchesSearch(*typed, term))
                drawParameter(typed, true, 0);
        },
        parameter);
}

void countMatches(const std::string& term, const ParameterVariant& parameter, int& count)
{
    std::visit(
        [&](const auto& typed) {
            if (typed && matchesSearch(*typed, term))
                ++count;
        },
        parameter);
}

// items gives the order in which the two lists interleave. For example, [Parameter, SubManager,
// Parameter] draws parameters[0], then groups[0], then parameters[1].
void searchParameters(std::shared_ptr<ParameterManager> manager, std::string term)
{
    // Copies: a widget drawn below may change the tree while it is walked.
    const std::vector<ParameterManagerItem> items = manager->items;
    const std::vector<ParameterVariant> parameters = manager->parameters;
    const std::vector<std::shared_ptr<ParameterManager>> groups = manager->subManagers;
    size_t nextParameter = 0;
    size_t nextGroup = 0;
    for (const ParameterManagerItem item : items) {
        if (item == ManagerItemParameter) {
            if (nextParameter < parameters.size())
                drawIfMatches(term, parameters[nextParameter]);
            // The cursor advances even when it runs past the list, so later items stay paired with
            // the same entries.
            ++nextParameter;
        } else if (item == ManagerItemSubManager) {
            if (nextGroup < groups.size()) {
                const std::shared_ptr<ParameterManager>& group = groups[nextGroup];
                int hits = 0;
                // A group with no hits is left out entirely, so a search never shows empty nodes.
                for (const ParameterVariant& parameter : group->collectParameters())
                    countMatches(term, parameter, hits);
                if (hits > 0) {
                    // The count is part of the label, so a node the user
                    // closed opens again when its count changes.
                    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
                    const std::string label = group->name + " (" + std::to_string(hits) + ")";
                    if (ImGui::TreeNode(label.c_str())) {
                        searchParameters(group, term);
                        ImGui::TreePop();
                    }
                }
            }
            ++nextGroup;
        } else {
            // Neither cursor moves here, and the error is sent again in every frame that walks
            // this item.
            sendMessage(Error, "Search Parameters", "Unknown ParameterManagerItem!");
        }
    }
}

void drawSearchPanel()
{
    AppState& app = getAppState();
    bool& open = app.openPanels[PanelSearchParameters];
    if (!open)
        return;
    centerNextWindow(0.5f, true);
    // A collapsed or hidden window still needs End, which is why End is called before returning.
    if (!beginStyledWindow("Search Parameters", &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    if (focusSearchField) {
        focusSearchField = false;
        ImGui::SetKeyboardFocusHere();
    }
    // The length is taken before the edit, so the warning appears only when an edit grows the term
    // up to the limit, not for every edit made while it is already full.
    const size_t lengthBefore = std::strlen(termBuffer.data());
    if (ImGui::StyledInputText("Search", termBuffer.data(), termBuffer.size())) {
        const size_t length = std::strlen(termBuffer.data());
        // The field takes no more than the buffer holds; say so instead of
        // dropping the rest of what was typed or pasted silently.
        if (length == termCapacity - 1 && lengthBefore < length)
            sendMessage(Warning, "Search Parameters",
                "The search term is limited to 255 characters; what was typed beyond them was not kept.");
    }
    const std::string term = searchTerm();

    ImGui::Spacing();
    ImVec2 size = ImGui::GetContentRegionAvail();
    // Leaves one row with spacing below the child for the save button.
    size.y -= ImGui::GetFrameHeightWithSpacing();
    ImGui::StyledBeginChild("Search Parameters Child", size, true, ImGuiWindowFlags_NoScrollbar);
    // An empty term searches nothing, because it would otherwise have to be scored against every
    // parameter.
    if (!term.empty()) {
        ImGui::SeparatorText("Project Parameters");
        searchParameters(pipelineParameterManager, term);
        ImGui::Spacing();
        ImGui::SeparatorText("Interface Parameters");
        searchParameters(guiParameterManager, term);
    } else {
        grayText("Enter a search term to find parameters");
    }
    ImGui::EndChild();

    const ImGuiStyle& style = ImGui::GetStyle();
    // Places the save button against the window's right edge.
    ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() + style.ItemSpacing.x);
    if (iconButton(getInterfaceElements().savePreferencesIcon, "", IconButtonGreen))
        savePreferences();
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted("Save Preferences (only affects Interface Parameters)");
        ImGui::EndTooltip();
    }
    ImGui::End();
}
