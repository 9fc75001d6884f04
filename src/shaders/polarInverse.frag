#version 420
// Polar back to rectilinear; the polar image must repeat in u, since
// negative angles wrap to its other end.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteTarget.glsl"
#include "finiteSample.glsl"
#include "ghostFinite.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int width;
    int height;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    float a = float(width) / float(height);
    float x = passUV.x - 0.5;
    float y = (passUV.y - 0.5) / a;
    float radius = sqrt(x * x + y * y);
    float mapped = radius / 0.707106769 * a;
    float scaled = mapped * 1.41421354 / sqrt(a * a + 1.0);
    float angle = (x == 0.0 && y == 0.0) ? 0.0 : atan(y, x) / 6.28318548;
    vec4 c = finiteSample(texture(textureSampler, vec2(angle, scaled)));
    if (angle < -1.0 || angle > 1.0 || mapped < -1.0 || scaled > 1.0)
        c = vec4(1.0, 0.0, 0.0, 1.0);
    fragmentColor = finiteGhost(c);
}
