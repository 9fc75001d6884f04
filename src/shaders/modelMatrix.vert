#version 420
// The square drawn through a model matrix: turns, scales, affine maps. Only
// the texture coordinate goes on: the fragment shaders drawn with it read
// nothing else.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(binding = 0) uniform VertexUniforms {
    mat4 modelMatrix;
};

layout(location = 1) out vec2 passUV;

void main()
{
    passUV = inUV;
    gl_Position = modelMatrix * vec4(inPosition, 1.0);
}
