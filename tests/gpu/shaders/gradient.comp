#version 430
// Writes a gradient that is different in every channel into the storage
// image and counts the pixels it wrote in the storage buffer.

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
    float scale;
    float alpha;
};
layout(binding = 1, rgba32f) uniform writeonly image2D outputImage;
layout(std430, binding = 999) buffer CounterBuffer {
    uint writtenPixels;
};

void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x >= width || pixel.y >= height)
        return;
    imageStore(outputImage, pixel, vec4(scale * float(pixel.x), scale * float(pixel.y), scale * float(pixel.x + pixel.y), alpha));
    atomicAdd(writtenPixels, 1u);
}
