#version 420

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 2) uniform sampler2D textureSampler;

layout(location = 0) out vec4 fragmentColor;

void main()
{
    fragmentColor = texture(textureSampler, passUV);
}
