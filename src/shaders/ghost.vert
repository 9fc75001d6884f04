#version 420
// Places the finished ghost: the square is bent towards a disc, sized,
// mirrored and moved, in a frame whose shorter side is stretched so that
// the ghost stays round in pixels.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUV;

layout(binding = 0) uniform VertexUniforms {
    float aspectRatio;
    float bendingAmount;
    float sizeX;
    float sizeY;
    float offsetX;
    float offsetY;
    uint invertX;
    uint invertY;
};

layout(location = 0) out vec2 passUV;

void main()
{
    vec2 t = 2.0 * inUV - 1.0;
    if (aspectRatio < 1.0)
        t.x /= aspectRatio;
    else
        t.y *= aspectRatio;
    passUV = 0.5 * t + vec2(0.5);

    // Projected onto a sphere whose distance from the square shrinks as the
    // bending grows; the edge midpoints stay at distance 1.
    float b = max(bendingAmount, 0.01);
    vec3 p = normalize(inPosition + vec3(0.0, 0.0, 1.0 / b));
    float e = length(normalize(vec3(0.0, 1.0, 1.0 / b)).xy);
    vec2 q = p.xy / e;

    q *= vec2(sizeX, sizeY);
    if (invertX != 0u)
        q.x = -q.x;
    if (invertY != 0u)
        q.y = -q.y;
    q += vec2(offsetX, offsetY);
    if (aspectRatio > 1.0)
        q.y *= aspectRatio;
    else
        q.x /= aspectRatio;
    gl_Position = vec4(q, 0.0, 1.0);
}
