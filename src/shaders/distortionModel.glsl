// The radial lens model shared by the distortion and its inverse: a point at
// aspect-corrected radius r moves to 1 / (1 + k r) of its distance, and the
// picture is scaled back so that it keeps filling the frame.

// Far out under a strong pincushion 1 + k r reaches zero or below; a small
// positive floor sends such points far off instead of to infinity.
const float radialFloor = 1.0e-3;

// Corrected units: the longer side spans -1 to 1 and lengths agree in x and y.
vec3 correctAspect(vec3 p, float aspectRatio)
{
    if (aspectRatio < 1.0)
        p.x *= aspectRatio;
    else
        p.y *= 1.0 / aspectRatio;
    return p;
}

float radialDivisor(float amount, float radius)
{
    return max(1.0 + amount * radius, radialFloor);
}

// A barrel keeps the middles of the nearer edges in place, a pincushion the
// corners.
float fittingScale(float amount, float aspectRatio)
{
    vec3 reference;
    if (amount < 0.0)
        reference = correctAspect(vec3(1.0, 1.0, 0.0), aspectRatio);
    else if (aspectRatio < 1.0)
        reference = correctAspect(vec3(1.0, 0.0, 0.0), aspectRatio);
    else
        reference = correctAspect(vec3(0.0, 1.0, 0.0), aspectRatio);
    return max(abs(1.0 + amount * length(reference)), radialFloor);
}
