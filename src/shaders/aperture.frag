#version 420
// The opening of a polygonal aperture: each blade closes a half-plane, and
// the light rises over a band that widens with the blurriness.

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float apertureBlurriness;
    float apertureRotation;
    int apertureBlades;
};

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec2 p = passPosition.xy;
    float openSpace = 1.0;
    for (int i = 0; i < apertureBlades; ++i) {
        float angle = float(i) / float(apertureBlades) * 3.14 * 2.0 + apertureRotation * 3.14 / 180.0;
        float c = cos(angle);
        float s = sin(angle);
        vec2 r = vec2(p.x * c + p.y * s, -p.x * s + p.y * c);
        float edge = r.x + r.y + 1.0;
        // Without blurriness the band has no width: a sharp blade.
        float inside = apertureBlurriness > 0.0 ? clamp(edge * 2.0 / apertureBlurriness, 0.0, 1.0)
                                                : float(edge > 0.0);
        openSpace *= inside;
    }
    fragmentColor = vec4(vec3(openSpace), 1.0);
}
