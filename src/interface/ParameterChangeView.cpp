/*
 * Draws one recorded parameter change inside a framed child window of fixed height.
 * drawParameterChange goes through drawChangeVisitor, which picks the change's parameter out of
 * its variant and calls that type's drawChangeTable. The table shows each value through the
 * changeValueText overload chosen by the parameter's type, and shows the favourite hearts in the
 * same previous, arrow, new layout.
 */
#include "interface/ParameterChangeView.h"

#include "gpu/TextureVK.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterTypeList.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/ValueControls.h"
#include "persistence/EnumerationJson.h"

#include <imgui.h>

namespace {

// A white tint, so icons are drawn in their own colours.
const ImVec4 untinted(1.0f, 1.0f, 1.0f, 1.0f);

// A missing icon draws nothing.
void lineIcon(const std::shared_ptr<TextureVK>& icon, ImVec4 tint)
{
    if (icon)
        drawTextLineIcon(*icon, tint);
}

template <class T>
void pairText(const LinkedPair<T>& value, const char* format)
{
    ImGui::Text(format, value.first, value.second);
    // A spacing of -1 keeps the style's default item spacing before the link icon.
    ImGui::SameLine(0.0f, -1.0f);
    const InterfaceElements& icons = getInterfaceElements();
    lineIcon(value.connected ? icons.linkedIcon : icons.unlinkedIcon, untinted);
}

// Previous value, arrow, new value on one line.
template <class DrawPrevious, class DrawNew>
void beforeAndAfter(DrawPrevious drawPrevious, const std::shared_ptr<TextureVK>& arrow, DrawNew drawNew)
{
    drawPrevious();
    ImGui::SameLine(0.0f, -1.0f);
    lineIcon(arrow, untinted);
    ImGui::SameLine(0.0f, -1.0f);
    drawNew();
}

} // namespace

void changeValueText(const Parameter<int>&, const int& value)
{
    ImGui::Text("%d", value);
}

void changeValueText(const Parameter<float>&, const float& value)
{
    ImGui::Text("%.2f", static_cast<double>(value));
}

void changeValueText(const Parameter<LinkedPair<int>>&, const LinkedPair<int>& value)
{
    pairText(value, "(%d, %d)");
}

void changeValueText(const Parameter<LinkedPair<float>>&, const LinkedPair<float>& value)
{
    // Widened to double before it reaches the variadic ImGui::Text with %.2f.
    LinkedPair<double> wide(value.first, value.second, value.connected);
    pairText(wide, "(%.2f, %.2f)");
}

void changeValueText(const Parameter<bool>& parameter, const bool& value)
{
    std::shared_ptr<TextureVK> onIcon;
    std::shared_ptr<TextureVK> offIcon;
    // The icon pair is looked up by the parameter's name, so each switch shows its own icons.
    boolParameterIcons(parameter.name, onIcon, offIcon);
    lineIcon(value ? onIcon : offIcon, untinted);
}

void changeValueText(const Parameter<Color>&, const Color& value)
{
    lineIcon(getInterfaceElements().swatchIcon, toImVec4(value));
}

void changeValueText(const Parameter<std::string>&, const std::string& value)
{
    ImGui::Text("%s", value.c_str());
}

void changeValueText(const Parameter<GhostGroup>&, const GhostGroup& value)
{
    ImGui::Text("%zu Ghosts", value.size());
}

template <class E>
    requires std::is_enum_v<E>
void changeValueText(const Parameter<E>&, const E& value)
{
    ImGui::Text("%s", enumerationToName(value).c_str());
}

float changeViewHeight()
{
    // Truncated to whole pixels: a frame of 19.5 with an item spacing of 4 gives 19.5 + 16 = 35.5,
    // which is drawn as 35.
    return static_cast<float>(static_cast<int>(ImGui::GetFrameHeight() + 4.0f * ImGui::GetStyle().ItemSpacing.y));
}

template <class T>
void Parameter<T>::drawChangeTable(const ParameterChange& change, bool undone)
{
    // Read in place: a ghost group copy would take a new object id.
    const T* previous = change.previousAs<T>();
    // When either pointer is null, the value row is left out.
    const T* next = change.newAs<T>();
    const bool valuesDiffer = previous && next && !(*previous == *next);
    const bool favoriteDiffers = change.getPreviousFavorite() != change.getNewFavorite();
    const InterfaceElements& icons = getInterfaceElements();
    const std::shared_ptr<TextureVK>& arrow = undone ? icons.arrowLeftIcon : icons.arrowRightIcon;

    // The change's id scopes the child and table ids, so several changes listed together do not
    // collide.
    ImGui::PushID(change.getId());
    ImGui::StyledBeginChild("Single Parameter Change", ImVec2(ImGui::GetContentRegionAvail().x, changeViewHeight()), true,
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (ImGui::BeginTable("Parameter Change Table", 2, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV,
            ImVec2(0.0f, 0.0f), 0.0f)) {
        // The name column is fixed at a third of the table's available width, and the second
        // column takes the rest.
        ImGui::TableSetupColumn("Column 1", ImGuiTableColumnFlags_WidthFixed, ImGui::GetContentRegionAvail().x / 3.0f);
        ImGui::TableSetupColumn("Column 2");
        ImGui::TableNextColumn();
        ImGui::Text("%s", name.c_str());
        ImGui::TableNextColumn();
        if (valuesDiffer)
            beforeAndAfter([&] { changeValueText(*this, *previous); }, arrow, [&] { changeValueText(*this, *next); });
        if (favoriteDiffers) {
            // The inner lambda captures set by value because heart's parameter ends when heart
            // returns, before the returned lambda runs.
            auto heart = [&](bool set) {
                return [&icons, set] { lineIcon(set ? icons.favoriteOnIcon : icons.favoriteOffIcon, untinted); };
            };
            beforeAndAfter(heart(change.getPreviousFavorite()), arrow, heart(change.getNewFavorite()));
        }
        // EndTable is called only when BeginTable succeeded, while EndChild below is called
        // regardless, as Dear ImGui requires of each.
        ImGui::EndTable();
    }
    ImGui::EndChild();
    ImGui::PopID();
}

#define GLIMMERDROME_INSTANTIATE_CHANGE_TABLE(T)                                                                   \
    template void Parameter<T>::drawChangeTable(const ParameterChange&, bool);
// Defines drawChangeTable for each listed value type, including the enumerations whose
// changeValueText is the template above.
GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(GLIMMERDROME_INSTANTIATE_CHANGE_TABLE)
#undef GLIMMERDROME_INSTANTIATE_CHANGE_TABLE

void drawChangeVisitor(const ParameterChange& change, bool undone)
{
    std::visit(
        [&](const auto& held) {
            // The visit picks the alternative's type at run time, so the call reaches
            // Parameter<T>::drawChangeTable for the stored T.
            if (held)
                held->drawChangeTable(change, undone);
        },
        change.getParameter());
}

void drawParameterChange(const ParameterChange& change, bool undone)
{
    drawChangeVisitor(change, undone);
}
