#pragma once
// Pictures are drawn in two steps: shapes are gathered into a coverage mask
// (one channel: how much of each pixel the shape covers), then the mask is
// filled with a colour or a shading onto the picture. Cutting a shape out of
// a mask is as easy as adding one, which most icons need (an eye's pupil, the
// gap round a crossing stroke).
#include <functional>
#include <vector>

#include "Image.h"
#include "Painter.h"

using Contour = std::vector<Point>;
using Outline = std::vector<Contour>;

enum class Ink { Add, Cut };

// Drawing coordinates are design units; `unit` is pixels per unit, so one
// drawing serves a picture at any size.
class Mask {
public:
    Mask(int width, int height, float unit = 1.0f);

    void fill(const Outline& outline, Ink ink = Ink::Add);
    void fill(const Contour& contour, Ink ink = Ink::Add) { fill(Outline{contour}, ink); }
    // Round caps and joins, as every icon stroke has.
    void stroke(const Contour& points, float width, Ink ink = Ink::Add);
    void strokeClosed(const Contour& points, float width, Ink ink = Ink::Add);
    void disc(Point centre, float radius, Ink ink = Ink::Add);
    void ring(Point centre, float radius, float width, Ink ink = Ink::Add);

    // Keeps only what both masks cover.
    void intersect(const Mask& other);
    // Adds (or cuts) another mask of the same size.
    void combine(const Mask& other, Ink ink = Ink::Add);

    int width() const { return coverage.width(); }
    int height() const { return coverage.height(); }
    float unit() const { return scale; }
    float at(int x, int y) const { return coverage.at(x, y); }

private:
    Contour mapped(const Contour& points) const;
    Colour inkColour(Ink ink) const;

    Image coverage;
    Painter painter;
    float scale;
};

// Straight (not premultiplied) colour with alpha.
struct Rgba {
    float r, g, b, a = 1.0f;
};

// A picture held premultiplied by alpha while shapes are laid over it.
class Picture {
public:
    Picture(int width, int height);

    void paint(const Mask& mask, const Rgba& colour);
    // A shading gives the colour at each pixel centre, in pixels.
    void paint(const Mask& mask, const std::function<Rgba(float x, float y)>& shading);
    // An opaque picture drawn straight into its pixels (RGB, alpha set to 1).
    void paintOpaque(const Image& rgb);

    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }

    // Written as straight-alpha RGBA PNG (RGB when every pixel is opaque).
    // Fully transparent pixels take the colour of the shapes near them, so
    // filtering and mip levels never pull a dark fringe in from outside.
    void savePng(const std::filesystem::path& path) const;

private:
    Image pixels;
};
