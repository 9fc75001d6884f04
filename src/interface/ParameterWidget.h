#pragma once
// Every parameter of the system, whatever its value type, is drawn and
// edited through drawParameter: the widget of its type inside a frame that
// is the same for all: its own id scope, brighter frames while the value
// differs from its default, the "Favorite Color" while it is a favourite, a
// right-click menu with reset and favourite toggle, a middle click that
// toggles the favourite, and a tooltip with name and description. Every edit
// goes through the parameter's recorded setters, so it can be undone and
// requests a render. The widgets keep nothing between frames.
//
// Parameters with flag 4 or 8 are not drawn at all: no item, no id scope.

#include "parameters/ParameterVariant.h"

// The third argument of drawParameter; only enumerations read it. Neither
// bit: buttons below five value names, a combo box from five on.
enum ParameterDrawFlags : int {
    ParameterDrawFlags_None = 0,
    ParameterDrawFlags_Combo = 1,
    ParameterDrawFlags_Buttons = 2,
};

// Draws at the cursor of the current window. The variant is taken by value:
// the call holds its own reference while it draws. The label is the
// parameter's name when showLabel is set, else empty. A variant holding no
// parameter draws nothing.
void drawParameter(ParameterVariant parameter, bool showLabel, int drawFlags);

// Parameter<T>::draw of the variant's type.
void drawParameterVisitor(const ParameterVariant& parameter, bool showLabel, int drawFlags);
