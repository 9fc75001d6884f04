#version 430
// base += addend * factor, all four channels; the factor comes as a push
// constant.

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
};
layout(binding = 1, rgba32f) uniform image2D base;
layout(binding = 2, rgba32f) uniform readonly image2D addend;
layout(push_constant) uniform PushConstants {
    float factor;
};

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height)
        return;
    imageStore(base, pixel, imageLoad(base, pixel) + factor * imageLoad(addend, pixel));
}
