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
    // pow() is undefined below zero; keep the sign so that values from signed
    // float textures stay finite and a gamma of 1 remains an exact copy.
    color.rgb = sign(color.rgb) * pow(abs(color.rgb), vec3(gamma));
    fragmentColor = color;
}
