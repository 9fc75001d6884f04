#version 430
// The base plus the other texture, all four channels, in place. The two may
// differ in format; where they differ in size only the common part is added.
//! variant Half BASE_FORMAT=rgba16f ADD_FORMAT=rgba16f HALF_TARGET
//! variant Float BASE_FORMAT=rgba32f ADD_FORMAT=rgba32f FLOAT_TARGET
//! variant HalfFromFloat BASE_FORMAT=rgba16f ADD_FORMAT=rgba32f HALF_TARGET
//! variant FloatFromHalf BASE_FORMAT=rgba32f ADD_FORMAT=rgba16f FLOAT_TARGET

#include "finiteTarget.glsl"

layout(local_size_x = 32, local_size_y = 32) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
};
layout(binding = 1, BASE_FORMAT) uniform image2D base;
layout(binding = 2, ADD_FORMAT) uniform readonly image2D textureToAdd;

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height || any(greaterThanEqual(pixel, imageSize(textureToAdd))))
        return;
    imageStore(base, pixel, keepFinite(imageLoad(base, pixel) + imageLoad(textureToAdd, pixel)));
}
