#pragma once
// What completes every parameter widget after its control, acting on the
// last item the control submitted: the right-click menu "SliderContextMenu"
// (reset to default, favourite heart, and while developer options are on the
// number of the parameter's owners), a middle click that toggles the
// favourite, and the tooltip with name and description. Reset and favourite
// go through the recorded setters, so they can be undone. The menu and the
// middle click are members of Parameter<T> (parameters/Parameter.h), defined
// here for every value type.

#include "parameters/Parameter.h"

#include <string>

// Shown instead of the description until Ctrl is held.
inline constexpr const char* descriptionHint = "Hold CTRL for more info";

// After the normal hover delay, counted anew for each item: the name, and
// when there is a description, the description while Ctrl is held, else the
// hint, both grey.
void drawParameterTooltip(const std::string& name, const std::string& description);

template <class T>
void drawParameterTooltip(const Parameter<T>& parameter)
{
    drawParameterTooltip(parameter.name, parameter.description);
}
