#version 420
// One raised-cosine spot of light. Its brightness goes with 1 / scale^2, so
// spots of every size carry the same energy.

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int width;
    int height;
    float brightness;
    float translationX;
    float translationY;
    float scale;
};

layout(location = 0) out vec4 fragmentColor;

const float pi = 3.1415927;

void main()
{
    vec3 offset = passPosition - vec3(translationX, -translationY, 0.0);
    // In units of half the larger side, so that the spot is round in pixels.
    float aspect = float(width) / float(height);
    if (aspect < 1.0)
        offset.x *= aspect;
    else
        offset.y /= aspect;
    float d = length(offset) / scale * pi;
    float light = d < pi ? (cos(d) + 1.0) / 2.0 : 0.0;
    light = light / (scale * scale) * brightness / 21000.0;
    fragmentColor = vec4(vec3(light), 1.0);
}
