#include "interface/EnumerationControls.h"

#include "interface/ParameterWidget.h"

bool enumDrawnAsCombo(int nameCount, int drawFlags)
{
    if (drawFlags & ParameterDrawFlags_Combo)
        return true;
    if (drawFlags & ParameterDrawFlags_Buttons)
        return false;
    return nameCount >= enumButtonsBelowNames;
}

float enumButtonWidth(float rowWidth, int nameCount, float spacing)
{
    const float n = static_cast<float>(nameCount);
    const float share = rowWidth / n;
    return share * rowWidth / ((n - 1.0f) * spacing + n * share);
}

float enumRowCoverWidth(const std::string& label, float rowWidth, float spacing)
{
    return ImGui::CalcTextSize(label.c_str()).x + rowWidth + spacing;
}
