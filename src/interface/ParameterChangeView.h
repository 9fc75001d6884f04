#pragma once
// One recorded parameter change as a framed table of one row: the name on
// the left; on the right the value before and after with an arrow between,
// and below it the favourite heart before and after when that changed too.
// The arrow points left for a change shown as just undone. The row of a
// value type is Parameter<T>::drawChangeTable (parameters/Parameter.h),
// defined here for every type.

#include "parameters/Parameter.h"
#include "parameters/ParameterChange.h"

#include <string>

void drawParameterChange(const ParameterChange& change, bool undone);

// drawChangeTable of the type of the change's parameter; a change whose
// parameter is gone draws nothing.
void drawChangeVisitor(const ParameterChange& change, bool undone);

// One value as the change view shows it: numbers (floats with two
// decimals), texts, enumeration names and "N Ghosts" as text; a linked pair
// as "(first, second)" with its link icon; a switch as the icon its own
// toggle shows; a colour as a tinted swatch.
void changeValueText(const Parameter<int>& parameter, const int& value);
void changeValueText(const Parameter<float>& parameter, const float& value);
void changeValueText(const Parameter<LinkedPair<int>>& parameter, const LinkedPair<int>& value);
void changeValueText(const Parameter<LinkedPair<float>>& parameter, const LinkedPair<float>& value);
void changeValueText(const Parameter<bool>& parameter, const bool& value);
void changeValueText(const Parameter<Color>& parameter, const Color& value);
void changeValueText(const Parameter<std::string>& parameter, const std::string& value);
void changeValueText(const Parameter<GhostGroup>& parameter, const GhostGroup& value);
template <class E>
    requires std::is_enum_v<E>
void changeValueText(const Parameter<E>& parameter, const E& value);

// The child window's height: one frame and four item spacings, whole pixels.
float changeViewHeight();
