#version 430
// Complex product of two spectra, written over the first, times 1e-5.
// One channel: red only, the other channels 0. Otherwise all four channels.

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(binding = 0) uniform ComputeUniforms {
    int channels;
};
layout(binding = 1, rgba32f) uniform image2D realPart1ID;
layout(binding = 2, rgba32f) uniform readonly image2D realPart2ID;
layout(binding = 3, rgba32f) uniform image2D imagPart1ID;
layout(binding = 4, rgba32f) uniform readonly image2D imagPart2ID;

void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(realPart1ID))))
        return;
    vec4 r1 = imageLoad(realPart1ID, p);
    vec4 r2 = imageLoad(realPart2ID, p);
    vec4 i1 = imageLoad(imagPart1ID, p);
    vec4 i2 = imageLoad(imagPart2ID, p);
    vec4 re, im;
    if (channels == 1) {
        re = vec4(r1.r * r2.r - i1.r * i2.r, 0.0, 0.0, 0.0);
        im = vec4(r1.r * i2.r + i1.r * r2.r, 0.0, 0.0, 0.0);
    } else {
        re = r1 * r2 - i1 * i2;
        im = r1 * i2 + i1 * r2;
    }
    re.a = 1.0;
    im.a = 1.0;
    imageStore(realPart1ID, p, re * 0.00001);
    imageStore(imagPart1ID, p, im * 0.00001);
}
