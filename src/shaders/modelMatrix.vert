#version 420
// The square drawn through a model matrix: turns, scales, affine maps.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(binding = 0) uniform VertexUniforms {
    mat4 modelMatrix;
};

layout(location = 0) out vec3 passPosition;
layout(location = 1) out vec2 passUV;

void main()
{
    passPosition = inPosition;
    passUV = inUV;
    gl_Position = modelMatrix * vec4(inPosition, 1.0);
}
