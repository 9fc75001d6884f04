/*
 * Pushes style colours onto Dear ImGui's colour stack and pops them by count.
 * pushValueDiffersColours pairs with popValueDiffersColours, and FavoriteColours pops in its
 * destructor what its constructor pushed.
 */
#include "interface/ParameterHighlight.h"

#include "core/Color.h"
#include "interface/StyledDrawing.h"
#include "parameters/ParameterManagers.h"

namespace {

// Its length is valueDiffersColourCount, which is also the number of colours popped.
constexpr ImGuiCol valueDiffersTargets[valueDiffersColourCount] = {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered,
    ImGuiCol_Button, ImGuiCol_ButtonHovered};

Color currentFavoriteColor()
{
    // Before the catalogues exist there is only the catalogue's default.
    if (!guiParameterManager)
        return Color(1.0f, 81.0f / 255.0f, 46.0f / 255.0f, 1.0f);
    return guiParameterManager->favoriteColor->value;
}

} // namespace

void pushValueDiffersColours()
{
    for (ImGuiCol target : valueDiffersTargets) {
        ImVec4 colour = ImGui::GetStyle().Colors[target];
        // E.g. 0.5 becomes 0.65, but 0.9 becomes 1.17 and is left above 1.
        colour.x *= valueDiffersFactor;
        colour.y *= valueDiffersFactor;
        colour.z *= valueDiffersFactor;
        ImGui::PushStyleColor(target, colour);
    }
}

void popValueDiffersColours()
{
    ImGui::PopStyleColor(valueDiffersColourCount);
}

ImVec4 favoriteShade(FavoriteShade shade)
{
    Color base = currentFavoriteColor();
    return toImVec4(shade == FavoriteShade::Light ? base.lightShade()
            : shade == FavoriteShade::Medium      ? base.mediumShade()
                                                  : base.darkShade());
}

FavoriteColours::FavoriteColours(bool favorite, std::initializer_list<FavoriteColour> colours)
{
    if (!favorite)
        return;
    for (const FavoriteColour& colour : colours) {
        ImGui::PushStyleColor(colour.target, favoriteShade(colour.shade));
        // Counts the pushes so the destructor pops exactly these; a parameter that is not a
        // favourite pushes and pops nothing.
        ++pushed_;
    }
}

FavoriteColours::~FavoriteColours()
{
    if (pushed_ > 0)
        ImGui::PopStyleColor(pushed_);
}
