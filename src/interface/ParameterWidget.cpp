#include "interface/ParameterWidget.h"

#include "interface/EnumerationControls.h"
#include "interface/ParameterContextMenu.h"
#include "interface/ParameterHighlight.h"
#include "interface/ParameterTypeList.h"
#include "interface/ValueControls.h"
#include "parameters/Parameter.h"

#include <imgui.h>

#include <type_traits>

namespace {

template <class E>
    requires std::is_enum_v<E>
void drawControl(Parameter<E>& parameter, const std::string& label, E&, int drawFlags)
{
    drawEnumControl(parameter, label, drawFlags);
}

template <class T>
    requires(!std::is_enum_v<T>)
void drawControl(Parameter<T>& parameter, const std::string& label, T& copy, int)
{
    drawValueControl(parameter, label, copy);
}

// The ghost group is edited in the ghosts overview; its widget is the frame alone.
void drawControl(Parameter<GhostGroup>&, const std::string&, GhostGroup&, int)
{
}

} // namespace

template <class T>
void Parameter<T>::draw(bool showLabel, int drawFlags)
{
    if (flags & (ParameterFlags::Hidden | ParameterFlags::Internal))
        return;
    ImGui::PushID(id);
    // The look is decided once: a value the control changes keeps this
    // frame's look. A NaN never equals, so it counts as changed.
    bool differs = false;
    const std::string label = showLabel ? name : std::string();
    if constexpr (std::is_same_v<T, GhostGroup>) {
        // A group copy would take a new object id every frame.
        differs = !(value == defaultValue);
        if (differs)
            pushValueDiffersColours();
        drawControl(*this, label, value, drawFlags);
    } else {
        T copy = value;
        differs = !(copy == defaultValue);
        if (differs)
            pushValueDiffersColours();
        drawControl(*this, label, copy, drawFlags);
    }
    if (differs)
        popValueDiffersColours();
    drawParameterContextMenu();
    toggleFavoriteOnMiddleClick();
    drawParameterTooltip(*this);
    ImGui::PopID();
}

#define GLIMMERDROME_INSTANTIATE_DRAW(T) template void Parameter<T>::draw(bool, int);
GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(GLIMMERDROME_INSTANTIATE_DRAW)
#undef GLIMMERDROME_INSTANTIATE_DRAW

void drawParameterVisitor(const ParameterVariant& parameter, bool showLabel, int drawFlags)
{
    std::visit(
        [&](const auto& held) {
            if (held)
                held->draw(showLabel, drawFlags);
        },
        parameter);
}

void drawParameter(ParameterVariant parameter, bool showLabel, int drawFlags)
{
    drawParameterVisitor(parameter, showLabel, drawFlags);
}
