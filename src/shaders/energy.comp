#version 430
// The image's energy: per pixel the mean of red, green and blue in
// hundredths, truncated, summed over the image. The total is kept in 64 bits
// as two words: a large bright image overflows 32 bits. Each workgroup sums
// its pixels first, so the shared counter sees one addition per group.
//! variant Half IMAGE_FORMAT=rgba16f
//! variant Float IMAGE_FORMAT=rgba32f

layout(local_size_x = 16, local_size_y = 16) in;

layout(binding = 0) uniform ComputeUniforms {
    int width;
    int height;
};
layout(binding = 1, IMAGE_FORMAT) uniform readonly image2D inputID;
layout(std430, binding = 999) buffer EnergyBuffer {
    uint totalEnergyLow;
    uint totalEnergyHigh;
};

shared uint groupEnergyLow;
shared uint groupEnergyHigh;

// The largest float below 2^32: a pixel never counts more than one word holds.
const float largestPixelEnergy = 4294967040.0;

uint pixelEnergy(vec4 color)
{
    float energy = (color.r + color.g + color.b) / 3.0 * 100.0;
    // Negative (and NaN) means count nothing.
    if (!(energy > 0.0))
        return 0u;
    return uint(min(energy, largestPixelEnergy));
}

void main()
{
    if (gl_LocalInvocationIndex == 0u) {
        groupEnergyLow = 0u;
        groupEnergyHigh = 0u;
    }
    barrier();

    // Invocations outside the image take part in the barriers but add nothing.
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    uint energy = 0u;
    if (pixel.x < width && pixel.y < height)
        energy = pixelEnergy(imageLoad(inputID, pixel));
    if (energy != 0u) {
        uint before = atomicAdd(groupEnergyLow, energy);
        if (before > 0xFFFFFFFFu - energy)
            atomicAdd(groupEnergyHigh, 1u);
    }
    barrier();

    if (gl_LocalInvocationIndex == 0u) {
        uint low = groupEnergyLow;
        uint carry = 0u;
        if (low != 0u) {
            uint before = atomicAdd(totalEnergyLow, low);
            if (before > 0xFFFFFFFFu - low)
                carry = 1u;
        }
        if (groupEnergyHigh + carry != 0u)
            atomicAdd(totalEnergyHigh, groupEnergyHigh + carry);
    }
}
