#version 420
// The square shrunk or grown about the centre by a ratio per axis, for
// fitting or placing an image into a target of another size.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(binding = 0) uniform VertexUniforms {
    float widthRatio;
    float heightRatio;
};

layout(location = 1) out vec2 passUV;

void main()
{
    passUV = inUV;
    gl_Position = vec4(inPosition.x * widthRatio, inPosition.y * heightRatio, inPosition.z, 1.0);
}
