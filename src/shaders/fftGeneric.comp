#version 430
// One stage of a 2-D Fourier transform for any line length up to 4096 and any
// channel count, decided at run time: the plain radix-2 form, one channel at
// a time in workgroup memory. It serves the channel counts the specialised
// modules of fft.comp are not built for; lines shorter than 256 are left as
// they are.
//! variant Half FORMAT=rgba16f
//! variant Float FORMAT=rgba32f

layout(local_size_x = 128) in;

layout(binding = 0) uniform ComputeUniforms {
    int textureSize;
    int stage;
    int numberOfChannels;
};
layout(binding = 1, FORMAT) uniform readonly image2D original;
layout(binding = 2, rgba32f) uniform image2D spectrumReal;
layout(binding = 3, rgba32f) uniform image2D spectrumimaginary;
layout(binding = 4, FORMAT) uniform writeonly image2D inverse;

shared float realCache[4096];
shared float imaginaryCache[4096];

vec4 pixelBufferReal[32];
vec4 pixelBufferImaginary[32];

const float TWO_PI = 6.28318530717958647692;

void main()
{
    const int N = textureSize;
    // Invocation t owns the line elements 2 P t .. 2 P t + 2 P - 1.
    const int P = (N / 2) / 128;
    if (P < 1 || N > 4096)
        return;
    const int L = findMSB(N);
    const int g = int(gl_WorkGroupID.x), t = int(gl_LocalInvocationID.x);
    const float direction = stage < 2 ? -1.0 : 1.0;

    for (int q = 0; q < 2 * P; ++q) {
        int j = int(bitfieldReverse(uint(2 * P * t + q)) >> uint(32 - L));
        if (stage == 0) {
            pixelBufferReal[q] = imageLoad(original, ivec2(j, g));
            pixelBufferImaginary[q] = vec4(0.0);
        } else if (stage == 3) {
            pixelBufferReal[q] = imageLoad(spectrumReal, ivec2(j, g));
            pixelBufferImaginary[q] = imageLoad(spectrumimaginary, ivec2(j, g));
        } else {
            pixelBufferReal[q] = imageLoad(spectrumReal, ivec2(g, j));
            pixelBufferImaginary[q] = imageLoad(spectrumimaginary, ivec2(g, j));
        }
    }
    barrier();

    for (int c = 0; c < min(numberOfChannels, 4); ++c) {
        for (int q = 0; q < 2 * P; ++q) {
            realCache[2 * P * t + q] = pixelBufferReal[q][c];
            imaginaryCache[2 * P * t + q] = pixelBufferImaginary[q][c];
        }
        barrier();
        for (int p = 0; p < L; ++p) {
            const int h = 1 << p;
            for (int b = 0; b < P; ++b) {
                int k = P * t + b;
                int a = k & (h - 1);
                int top = ((k & (N - h)) << 1) | a;
                int bottom = top + h;
                float angle = direction * TWO_PI * float(a) / float(2 * h);
                float wr = cos(angle), wi = sin(angle);
                float xr = realCache[bottom], xi = imaginaryCache[bottom];
                float tr = wr * xr - wi * xi, ti = wi * xr + wr * xi;
                float ar = realCache[top], ai = imaginaryCache[top];
                realCache[top] = ar + tr;
                imaginaryCache[top] = ai + ti;
                realCache[bottom] = ar - tr;
                imaginaryCache[bottom] = ai - ti;
            }
            barrier();
        }
        for (int q = 0; q < 2 * P; ++q) {
            pixelBufferReal[q][c] = realCache[2 * P * t + q];
            pixelBufferImaginary[q][c] = imaginaryCache[2 * P * t + q];
        }
        barrier();
    }

    const float scale = 1.0 / float(N);
    for (int q = 0; q < 2 * P; ++q) {
        int i = 2 * P * t + q;
        vec4 re = pixelBufferReal[q], im = pixelBufferImaginary[q];
        if (stage == 0) {
            imageStore(spectrumReal, ivec2(i, g), re);
            imageStore(spectrumimaginary, ivec2(i, g), im);
        } else if (stage == 1) {
            imageStore(spectrumReal, ivec2(g, i), vec4(re.rgb, 1.0));
            imageStore(spectrumimaginary, ivec2(g, i), vec4(im.rgb, 1.0));
        } else if (stage == 2) {
            imageStore(spectrumReal, ivec2(g, i), re * scale);
            imageStore(spectrumimaginary, ivec2(g, i), im * scale);
        } else {
            imageStore(inverse, ivec2(i, g), vec4(re.rgb * scale, 1.0));
        }
    }
}
