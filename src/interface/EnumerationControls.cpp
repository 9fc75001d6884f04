#include "interface/EnumerationControls.h"

#include "interface/ParameterWidget.h"

#include <algorithm>
#include <cmath>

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

float enumRowWidthShowingNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return 0.0f;
    const ImGuiStyle& style = ImGui::GetStyle();
    float widest = 0.0f;
    for (const std::string& name : names)
        widest = std::max(widest, ImGui::CalcTextSize(name.c_str()).x);
    // A button of a row W wide is W² / (n (W + (n − 1) spacing)) wide: the
    // positive root of W² − n b W − n b (n − 1) spacing = 0 gives b.
    const float n = static_cast<float>(names.size());
    const float nb = n * (widest + 2.0f * style.FramePadding.x);
    return 0.5f * (nb + std::sqrt(nb * nb + 4.0f * nb * (n - 1.0f) * style.ItemSpacing.x));
}

float enumRowCoverWidth(const std::string& label, float rowWidth, float spacing)
{
    return ImGui::CalcTextSize(label.c_str()).x + rowWidth + spacing;
}
