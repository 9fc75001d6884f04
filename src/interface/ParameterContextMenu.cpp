/*
 * Defines, for every listed value type, the parameter's right-click menu and its middle-click
 * favourite toggle, plus the shared tooltip. Each acts on the item the widget submitted just
 * before, so each must be called right after that control.
 */
#include "interface/ParameterContextMenu.h"

#include "core/AppState.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterTypeList.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"

#include <imgui.h>

template <class T>
void Parameter<T>::drawParameterContextMenu()
{
    // Returns false while the menu is closed, and EndPopup is called only after a true.
    if (!beginStyledPopupContextItem("SliderContextMenu"))
        return;
    const InterfaceElements& icons = getInterfaceElements();
    // Neither button closes the menu: reset, then the favourite, in one visit.
    if (iconButton(icons.resetIcon, "", IconButtonPlain)) {
        T defaultCopy = defaultValue;
        setValue(defaultCopy);
    }
    ImGui::SameLine();
    bool favorite = favorited;
    // iconToggle flips a local copy, and setFavorite is called only on a click.
    if (iconToggle(icons.favoriteOnIcon, icons.favoriteOffIcon, &favorite, "##FavoriteButton"))
        setFavorite(favorite);
    if (getAppState().developerOptions) {
        // Owners are counted from the weak self-pointer, and the count is 0 when no shared pointer
        // holds the parameter.
        long owners = isOwnedBySharedPointer() ? this->weak_from_this().use_count() : 0;
        ImGui::SameLine();
        ImGui::StyledButton(std::to_string(owners).c_str());
    }
    ImGui::EndPopup();
}

template <class T>
void Parameter<T>::toggleFavoriteOnMiddleClick()
{
    // With repeat off, a held middle button toggles the favourite once rather than every frame.
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Middle, false))
        setFavorite(!favorited);
}

#define GLIMMERDROME_INSTANTIATE_MENU(T)                                                                           \
    template void Parameter<T>::drawParameterContextMenu();                                                        \
    template void Parameter<T>::toggleFavoriteOnMiddleClick();
GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(GLIMMERDROME_INSTANTIATE_MENU)
#undef GLIMMERDROME_INSTANTIATE_MENU

void drawParameterTooltip(const std::string& name, const std::string& description)
{
    if (!ImGui::IsItemHoveredEx(ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_NoSharedDelay))
        return;
    beginStyledTooltip();
    ImGui::Text("%s", name.c_str());
    if (!description.empty())
        grayText(ImGui::GetIO().KeyCtrl ? description : std::string(descriptionHint));
    ImGui::EndTooltip();
}
