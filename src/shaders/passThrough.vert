#version 420
// Hands the mesh position and texture coordinate on unchanged; with the plain
// square the draw covers the whole target.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(location = 0) out vec3 passPosition;
layout(location = 1) out vec2 passUV;

void main()
{
    passPosition = inPosition;
    passUV = inUV;
    gl_Position = vec4(inPosition, 1.0);
}
