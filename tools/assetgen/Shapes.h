#pragma once
// Outlines and stroke paths the pictures are built from. Angles are in
// degrees, measured clockwise from the right on the screen (y points down).
#include "Canvas.h"

Point polar(Point centre, float radius, float degrees);
// The points of an arc from one angle to another (either direction).
Contour arc(Point centre, float radius, float fromDegrees, float toDegrees);
Contour circle(Point centre, float radius);
Contour rectangle(float x0, float y0, float x1, float y1);
Contour roundedRectangle(float x0, float y0, float x1, float y1, float radius);
Contour regularPolygon(Point centre, float radius, int corners, float rotationDegrees);
Contour star(Point centre, float outerRadius, float innerRadius, int points, float rotationDegrees);
// A heart whose widest extent is `size` across.
Contour heart(Point centre, float size);
Contour ellipse(Point centre, float rx, float ry, float rotationDegrees);
// A gear wheel: `teeth` flat-topped teeth between the two radii.
Contour gear(Point centre, float outerRadius, float innerRadius, int teeth, float rotationDegrees);
Contour reversed(Contour contour);
Contour translated(Contour contour, float dx, float dy);
Contour scaled(Contour contour, Point origin, float factor);
Contour rotated(Contour contour, Point origin, float degrees);
Outline translated(Outline outline, float dx, float dy);
// Joins paths end to start, as one stroke.
Contour joined(std::initializer_list<Contour> parts);
// Quadratic and cubic curves as points (the start point included).
Contour quadratic(Point a, Point control, Point b);
Contour cubic(Point a, Point c1, Point c2, Point b);

// An open arrow head (two strokes) whose tip is at `tip`, pointing away from
// `from`; `length` is the length of each leg.
void arrowHead(Mask& mask, Point tip, Point from, float length, float width, Ink ink = Ink::Add);
// An arc stroked from one angle to the other with an arrow head at its end.
void arcArrow(Mask& mask, Point centre, float radius, float fromDegrees, float toDegrees, float width, float head);
// A path stroked with an arrow head at its last point.
void pathArrow(Mask& mask, const Contour& path, float width, float head);

// The ghost of the interface, the same figure as the placeholder the engine
// draws, fitted in a box of `height` units centred on `centre`; the eyes are
// left to the caller.
Contour ghostBody(Point centre, float height);
// Eye centres and radius for a ghost made by ghostBody.
struct GhostEyes {
    Point left;
    Point right;
    float radius;
};
GhostEyes ghostEyes(Point centre, float height);
