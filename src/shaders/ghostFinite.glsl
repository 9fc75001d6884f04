// A NaN from a degenerate pixel would spread through every later blur and
// convolution; it is written as 0 instead, and the rest is held inside the
// target format's range.
vec4 finiteGhost(vec4 color)
{
    return keepFinite(mix(color, vec4(0.0), isnan(color)));
}
