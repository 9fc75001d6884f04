#version 420
// The bright parts of the background: colours fade out below the threshold
// over the smoothness; alpha passes unchanged.
//! variant Half HALF_TARGET
//! variant Float FLOAT_TARGET

#include "finiteSample.glsl"
#include "finiteTarget.glsl"
#include "smoothEdge.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float threshold;
    float smoothness;
};
layout(binding = 2) uniform sampler2D inputTexture;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec4 color = finiteSample(texture(inputTexture, passUV));
    float luminance = (color.r + color.g + color.b) / 3.0;
    float fade = smoothEdge(threshold - smoothness / 2.0, threshold + smoothness / 2.0, luminance);
    fragmentColor = keepFinite(vec4(color.rgb * fade, color.a));
}
