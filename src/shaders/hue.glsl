// A colour from hue, saturation and value; the hue runs once round the colour
// circle per unit and wraps, so any hue is allowed.
vec3 hsvToRgb(vec3 hsv)
{
    vec3 pure = clamp(abs(fract(hsv.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return hsv.z * mix(vec3(1.0), pure, hsv.y);
}
