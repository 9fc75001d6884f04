#pragma once
// The two looks a parameter widget can take on top of the style: brighter
// frames and buttons while the value differs from its default, and the
// shades of the interface parameter "Favorite Color" while the parameter is
// a favourite. The favourite shades are pushed after the brightened colours,
// so where both set a style colour the favourite shade shows.

#include <imgui.h>

#include <initializer_list>

// Red, green and blue of FrameBg, FrameBgHovered, Button and ButtonHovered
// are multiplied by this, unclamped, alpha kept.
inline constexpr float valueDiffersFactor = 1.3f;
inline constexpr int valueDiffersColourCount = 4;

void pushValueDiffersColours();
void popValueDiffersColours();

enum class FavoriteShade { Light, Medium, Dark };

struct FavoriteColour {
    ImGuiCol target;
    FavoriteShade shade;
};

// A shade of the current "Favorite Color", read anew at every call.
ImVec4 favoriteShade(FavoriteShade shade);

// Pushes the colours in the order given while the parameter is a favourite,
// and pops them together when it goes.
class FavoriteColours {
public:
    FavoriteColours(bool favorite, std::initializer_list<FavoriteColour> colours);
    ~FavoriteColours();
    FavoriteColours(const FavoriteColours&) = delete;
    FavoriteColours& operator=(const FavoriteColours&) = delete;

private:
    int pushed_ = 0;
};
