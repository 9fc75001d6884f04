// smoothstep that stays defined when the edges meet or cross (the built-in
// is not): the ramp then collapses to a step at the edges' midpoint.
float smoothEdge(float edge0, float edge1, float x)
{
    if (!(edge1 > edge0))
        return step(0.5 * (edge0 + edge1), x);
    float t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
