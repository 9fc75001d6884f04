#pragma once
// The controls a parameter widget places for every value type that is not
// an enumeration: a slider with a default marker for numbers, two sliders
// and a link toggle for linked pairs, a text field, colour bars, and an icon
// toggle whose icons follow the parameter's name. Each works on the copy of
// the value the widget took, pushes the favourite colours of its type while
// the parameter is a favourite, and stores an edit with the recorded
// Parameter<T>::setValue. A ghost group has no control.

#include "parameters/Parameter.h"

#include <memory>
#include <string>

class TextureVK;

// The text field's buffer: 255 bytes of text and the terminating zero.
inline constexpr size_t textParameterBufferSize = 256;
// What an emptied text parameter stores.
inline constexpr const char* emptyTextReplacement = "Untitled";

void drawValueControl(Parameter<int>& parameter, const std::string& label, int& copy);
void drawValueControl(Parameter<float>& parameter, const std::string& label, float& copy);
void drawValueControl(Parameter<LinkedPair<int>>& parameter, const std::string& label, LinkedPair<int>& copy);
void drawValueControl(Parameter<LinkedPair<float>>& parameter, const std::string& label, LinkedPair<float>& copy);
void drawValueControl(Parameter<std::string>& parameter, const std::string& label, std::string& copy);
void drawValueControl(Parameter<Color>& parameter, const std::string& label, Color& copy);
void drawValueControl(Parameter<bool>& parameter, const std::string& label, bool& copy);

// The pair row: first slider, second slider (greyed out while linked), link
// toggle with the label, and an invisible button over the whole row so that
// the widget's menu, middle click and tooltip answer anywhere on it.
template <class T>
void drawLinkedPairSliders(Parameter<LinkedPair<T>>& parameter, std::string label);

// Replaces both icons by the pair that belongs to a bool parameter's name,
// or by the check and cross when the name has none of its own.
void boolParameterIcons(const std::string& name, std::shared_ptr<TextureVK>& onIcon,
    std::shared_ptr<TextureVK>& offIcon);

// The longest start of a text that fits the text field with its zero,
// cut where a character begins.
std::string textFieldContents(const std::string& text);
