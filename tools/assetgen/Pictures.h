#pragma once
// Every picture the generator draws: its name (the file stem, and the name
// the program knows it by), its size and how it is drawn.
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Lettering.h"

struct PictureRecipe {
    std::string name;
    int width;
    int height;
    std::function<Picture()> draw;
};

// Colours shared by the sets.
namespace palette {
inline constexpr Rgba white{1.0f, 1.0f, 1.0f};
// The "off" twin of a white icon.
inline constexpr Rgba offGrey{0.30f, 0.30f, 0.32f};
inline constexpr Rgba green{0.30f, 0.76f, 0.38f};
inline constexpr Rgba yellow{1.0f, 0.78f, 0.16f};
inline constexpr Rgba red{0.90f, 0.25f, 0.25f};
inline constexpr Rgba heartRed{0.93f, 0.22f, 0.32f};
inline constexpr Rgba blue{0.22f, 0.47f, 0.90f};
inline constexpr Rgba ink{0.10f, 0.09f, 0.08f};
} // namespace palette

// The word mark and its sparkle, shared by every logo picture.
struct WordMark {
    Outline letters;
    Point sparkle; // where the dot of the i sits
    float capHeight;
};
WordMark wordMark(const Font& font, Point centre, float capHeight);
// A four-pointed glint whose points reach `radius`.
Contour glint(Point centre, float radius);
// The full-colour product logo of the About panel (1024 x 512).
void paintLogo(Picture& picture, const Font& font);

std::vector<PictureRecipe> loadingLogoRecipes(const Font& font);
PictureRecipe infoButtonLabelRecipe(const Font& font);
// The faint word mark printed on the letter paper.
void paintPaperLogo(Picture& picture, const Font& font);

std::vector<PictureRecipe> interfaceElementRecipes(const Font& font);
std::vector<PictureRecipe> minimalResourceRecipes(const Font& font);
std::vector<PictureRecipe> infoButtonRecipes(const Font& font);

// Shared drawings: the same picture appears in more than one set.
void drawPlus(Mask& mask);
void drawMinus(Mask& mask);
void drawCircularArrow(Mask& mask);
void drawGear(Mask& mask);
void drawCheckMark(Mask& mask);
void drawPaperPlane(Mask& mask, Point centre, float size);
