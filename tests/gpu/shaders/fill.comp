#version 430
// The gradient of gradient.comp without the counter: for operations that
// bind no storage buffer.

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
    float scale;
    float alpha;
};
layout(binding = 1, rgba32f) uniform writeonly image2D outputImage;

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height)
        return;
    imageStore(outputImage, pixel, vec4(scale * float(pixel.x), scale * float(pixel.y), scale * float(pixel.x + pixel.y), alpha));
}
