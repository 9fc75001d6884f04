#version 430
// Magnitude of a complex spectrum with its quadrants exchanged diagonally, so
// that the zero frequency lands in the middle. Invocation (x, y) of the left
// half handles its texel and the partner half a line and half a column away.
//! variant Half FORMAT=rgba16f
//! variant Float FORMAT=rgba32f

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(binding = 1, rgba32f) uniform readonly image2D realPart;
layout(binding = 2, rgba32f) uniform readonly image2D imagPart;
layout(binding = 3, FORMAT) uniform writeonly image2D spectrum;

vec3 magnitude(ivec2 p)
{
    vec3 re = imageLoad(realPart, p).rgb;
    vec3 im = imageLoad(imagPart, p).rgb;
    return sqrt(re * re + im * im) * 0.008;
}

void main()
{
    ivec2 size = ivec2(2 * gl_NumWorkGroups.x, gl_NumWorkGroups.y);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 q = ivec2((p.x + size.x / 2) % size.x, (p.y + size.y / 2) % size.y);
    ivec2 limit = imageSize(spectrum);
    if (any(greaterThanEqual(p, limit)) || any(greaterThanEqual(q, limit)))
        return;
    vec3 here = magnitude(p);
    vec3 there = magnitude(q);
    imageStore(spectrum, p, vec4(there, 1.0));
    imageStore(spectrum, q, vec4(here, 1.0));
}
