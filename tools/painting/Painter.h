#pragma once
// Antialiased shapes drawn into an Image. Each shape computes a coverage in
// [0, 1] per pixel and combines a colour with the image through a blend mode.
#include <array>
#include <vector>

#include "Image.h"

using Colour = std::array<float, 4>;

enum class Blend {
    Over,     // mix towards the colour by the coverage
    Add,      // add colour x coverage
    Max,      // keep the larger of image and colour x coverage
    Multiply  // transmission: scale the image towards the colour by the coverage
};

struct Point {
    float x;
    float y;
};

class Painter {
public:
    explicit Painter(Image& target) : target(target) {}

    // A filled disc; softness is the width in pixels of its smooth edge.
    void disc(float cx, float cy, float radius, float softness, const Colour& colour, Blend blend);
    // A filled ellipse rotated by angle (radians).
    void ellipse(float cx, float cy, float rx, float ry, float angle, float softness, const Colour& colour, Blend blend);
    // A circle outline of the given stroke width.
    void ring(float cx, float cy, float radius, float width, const Colour& colour, Blend blend);
    // A straight stroke; taper fades both ends over that fraction of the length.
    void line(Point a, Point b, float width, const Colour& colour, Blend blend, float taper = 0.0f);
    // A connected stroke; joints are not drawn twice.
    void polyline(const std::vector<Point>& points, float width, const Colour& colour, Blend blend, float taper = 0.0f);
    // A filled axis-aligned rectangle, antialiased at fractional edges.
    void rectangle(float x0, float y0, float x1, float y1, const Colour& colour, Blend blend);
    // A filled outline of closed contours under the non-zero winding rule, so
    // a contour running against the outer one cuts a hole (as font outlines
    // do). Coverage is exact across a row and sampled 16 times down it.
    void polygon(const std::vector<std::vector<Point>>& contours, const Colour& colour, Blend blend);

    void apply(int x, int y, float coverage, const Colour& colour, Blend blend);

private:
    Image& target;
};

Colour grey(float value);
Colour rgb(float r, float g, float b);
