// The product's word mark and the pictures built on it: the full-colour
// logo, the two loading-bar logos, the faint logo on the letter paper and
// the label of the host's Info button.
#include <cmath>

#include "Pictures.h"
#include "Shapes.h"

namespace {
// The dotless i: the word mark puts a glint where the dot would be.
constexpr std::u32string_view productName = U"Gl\u0131mmerdrome";
constexpr float nameTracking = 0.02f;
} // namespace

WordMark wordMark(const Font& font, Point centre, float capHeight)
{
    const float w = font.width(productName, capHeight, nameTracking);
    const Point origin{centre.x - w * 0.5f, centre.y + capHeight * 0.5f};
    WordMark mark{font.text(productName, origin, capHeight, nameTracking), {}, capHeight};
    // The glint stands over the stem where the dotted i keeps its dot.
    const Font::Box dotted = font.letterBox(U'i', capHeight);
    const Font::Box stem = font.letterBox(U'\u0131', capHeight);
    const float pen = origin.x + font.penPosition(productName, 2, capHeight, nameTracking);
    mark.sparkle = {pen + (stem.x0 + stem.x1) * 0.5f, origin.y - dotted.y1 + capHeight * 0.02f};
    return mark;
}

Contour glint(Point centre, float radius)
{
    return star(centre, radius, radius * 0.16f, 4, -90.0f);
}

void paintLogo(Picture& picture, const Font& font)
{
    const int w = picture.width();
    const int h = picture.height();
    const WordMark mark = wordMark(font, {512.0f, 330.0f}, 96.0f);
    const Point s = mark.sparkle;
    // The optical centre the ghosts line up through, up and to the right.
    const Point axis{512.0f, 200.0f};

    // An anamorphic streak through the glint, as a wide lens draws it.
    Mask streak(w, h);
    // It fades out before the nearer edge of the picture.
    const float reach = std::min(s.x, static_cast<float>(w) - s.x) - 12.0f;
    streak.fill(ellipse(s, reach, 4.0f, 0.0f));
    picture.paint(streak, [s, reach](float x, float) {
        float t = std::fabs(x - s.x) / reach;
        return Rgba{0.55f, 0.78f, 1.0f, 0.75f * std::pow(1.0f - std::min(t, 1.0f), 2.0f)};
    });
    // Three faint ghosts on the line through the glint and the middle.
    const Rgba ghostColours[] = {{0.45f, 0.85f, 0.80f}, {0.70f, 0.50f, 1.0f}, {1.0f, 0.70f, 0.35f}};
    const float along[] = {0.95f, 1.3f, 1.65f};
    const float sizes[] = {20.0f, 32.0f, 50.0f};
    for (int i = 0; i < 3; ++i) {
        Point c{s.x + (axis.x - s.x) * along[i], s.y + (axis.y - s.y) * along[i]};
        Mask ghost(w, h);
        ghost.fill(regularPolygon(c, sizes[i], 6, 0.0f));
        Rgba colour = ghostColours[i];
        colour.a = 0.22f;
        picture.paint(ghost, colour);
        Mask rim(w, h);
        rim.strokeClosed(regularPolygon(c, sizes[i], 6, 0.0f), 2.5f);
        colour.a = 0.45f;
        picture.paint(rim, colour);
    }
    // A warm glow under the glint.
    Mask glow(w, h);
    glow.disc(s, 60.0f);
    picture.paint(glow, [s](float x, float y) {
        float d = std::hypot(x - s.x, y - s.y) / 60.0f;
        return Rgba{1.0f, 0.72f, 0.35f, 0.85f * std::exp(-d * d * 5.0f)};
    });

    Mask letters(w, h);
    letters.fill(mark.letters);
    picture.paint(letters, palette::white);

    Mask points(w, h);
    points.fill(glint(s, 40.0f));
    points.fill(rotated(glint(s, 18.0f), s, 45.0f));
    picture.paint(points, [s](float x, float y) {
        float d = std::hypot(x - s.x, y - s.y) / 40.0f;
        return Rgba{1.0f, 1.0f - 0.25f * d, 1.0f - 0.6f * d, 1.0f};
    });
}

namespace {

// The loading bar's logo: a long box round the word mark.
constexpr float boxLeft = 36.0f, boxTop = 180.0f, boxRight = 988.0f, boxBottom = 332.0f, boxRadius = 40.0f;

Mask markMask(const Font& font, int w, int h)
{
    const WordMark mark = wordMark(font, {512.0f, 256.0f}, 78.0f);
    Mask mask(w, h);
    mask.fill(mark.letters);
    mask.fill(glint(mark.sparkle, 19.0f));
    return mask;
}

} // namespace

std::vector<PictureRecipe> loadingLogoRecipes(const Font& font)
{
    return {
        {"loadingLogoOutlineImage", 1024, 512, [&font] {
             Picture picture(1024, 512);
             Mask mask = markMask(font, 1024, 512);
             mask.strokeClosed(roundedRectangle(boxLeft, boxTop, boxRight, boxBottom, boxRadius), 8.0f);
             picture.paint(mask, palette::white);
             return picture;
         }},
        {"loadingLogoFilledImage", 1024, 512, [&font] {
             Picture picture(1024, 512);
             Mask box(1024, 512);
             box.fill(roundedRectangle(boxLeft - 4.0f, boxTop - 4.0f, boxRight + 4.0f, boxBottom + 4.0f, boxRadius + 4.0f));
             box.combine(markMask(font, 1024, 512), Ink::Cut);
             picture.paint(box, palette::white);
             return picture;
         }},
    };
}

PictureRecipe infoButtonLabelRecipe(const Font& font)
{
    return {"infoButtonLabel", 300, 100, [&font] {
                Picture picture(300, 100);
                const WordMark mark = wordMark(font, {150.0f, 42.0f}, 24.0f);
                Mask mask(300, 100);
                mask.fill(mark.letters);
                for (const Contour& contour : mark.letters)
                    mask.strokeClosed(contour, 0.7f);
                mask.fill(glint(mark.sparkle, 6.5f));
                Outline edition = font.centredText(U"AFTER EFFECTS", {150.0f, 74.0f}, 10.0f, 0.32f);
                mask.fill(edition);
                for (const Contour& contour : edition)
                    mask.strokeClosed(contour, 0.6f);
                picture.paint(mask, palette::white);
                return picture;
            }};
}

void paintPaperLogo(Picture& picture, const Font& font)
{
    const Point centre{picture.width() * 0.5f, picture.height() * 0.5f};
    const WordMark mark = wordMark(font, centre, 96.0f);
    Mask mask(picture.width(), picture.height());
    mask.fill(mark.letters);
    mask.fill(glint(mark.sparkle, 30.0f));
    picture.paint(mask, Rgba{0.42f, 0.30f, 0.16f, 0.07f});
}
