#version 430
// Green and blue take the red channel; red and alpha stay.
//! variant Half IMAGE_FORMAT=rgba16f HALF_TARGET
//! variant Float IMAGE_FORMAT=rgba32f FLOAT_TARGET

layout(local_size_x = 16, local_size_y = 16) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
};
layout(binding = 1, IMAGE_FORMAT) uniform image2D inputID;

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height)
        return;
    vec4 color = imageLoad(inputID, pixel);
    imageStore(inputID, pixel, vec4(color.r, color.r, color.r, color.a));
}
