#version 430
// Every channel times the factor, in place.
//! variant Half IMAGE_FORMAT=rgba16f HALF_TARGET
//! variant Float IMAGE_FORMAT=rgba32f FLOAT_TARGET

#include "finiteTarget.glsl"

layout(local_size_x = 32, local_size_y = 32) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
};
layout(binding = 1, IMAGE_FORMAT) uniform image2D inputID;
layout(push_constant) uniform PushConstants {
    float factor;
};

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height)
        return;
    imageStore(inputID, pixel, keepFinite(imageLoad(inputID, pixel) * factor));
}
