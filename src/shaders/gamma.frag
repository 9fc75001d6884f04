#version 420

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    float gamma;
};
layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    vec4 color = texture(textureSampler, passUV);
    // pow() is undefined below zero: negative channels count as black.
    color.rgb = pow(max(color.rgb, vec3(0.0)), vec3(gamma));
    fragmentColor = color;
}
