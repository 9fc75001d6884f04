#version 430
// Fourier transform of one image line per workgroup, for the four stages of a
// 2-D transform (rows forward, columns forward, columns inverse, rows
// inverse). The module exists once per line length (the first module for
// lines of 256 to 2048 elements, the second for 4096) and per image format;
// a workgroup given any other textureSize leaves the textures untouched.
//
// Invocation t holds the line elements t, t + A, t + 2A, ... (A active
// invocations) in registers, all four channels at once. The line is
// transformed in a few Stockham passes of large radix computed in
// registers; between passes the values move through workgroup memory, as
// many channels per round as fit. On a CPU device every workgroup-memory
// access is a per-lane loop, so the design keeps their number low: few
// passes, and no bit-reversal reordering (each pass writes its results to
// their sorted places).
//
//! variant Line256Half LINE=256 FORMAT=rgba16f
//! variant Line256Float LINE=256 FORMAT=rgba32f
//! variant Line512Half LINE=512 FORMAT=rgba16f
//! variant Line512Float LINE=512 FORMAT=rgba32f
//! variant Line1024Half LINE=1024 FORMAT=rgba16f
//! variant Line1024Float LINE=1024 FORMAT=rgba32f
//! variant Line2048Half LINE=2048 FORMAT=rgba16f
//! variant Line2048Float LINE=2048 FORMAT=rgba32f
//! variant Line4096Half LINE=4096 FORMAT=rgba16f
//! variant Line4096Float LINE=4096 FORMAT=rgba32f

#extension GL_EXT_control_flow_attributes : require

layout(local_size_x = 128) in;

layout(binding = 0) uniform ComputeUniforms {
    int textureSize;
    int stage;
    int numberOfChannels;
};
layout(binding = 1, FORMAT) uniform image2D original;
layout(binding = 2, rgba32f) uniform image2D spectrumReal;
layout(binding = 3, rgba32f) uniform image2D spectrumimaginary;
layout(binding = 4, FORMAT) uniform image2D inverse;

// Radices of the passes (1: no pass) and the active invocations A; the
// registers per invocation are LINE / A, at most 32.
#ifndef ACTIVE
#if LINE == 256
#define ACTIVE 32
#define RADIX_LIST 8, 8, 4, 1, 1
#elif LINE == 512
#define ACTIVE 64
#define RADIX_LIST 8, 8, 8, 1, 1
#elif LINE == 1024
#define ACTIVE 64
#define RADIX_LIST 16, 16, 4, 1, 1
#elif LINE == 2048
#define ACTIVE 128
#define RADIX_LIST 16, 16, 8, 1, 1
#else
#define ACTIVE 128
#define RADIX_LIST 32, 32, 4, 1, 1
#endif
#endif

// 32 KiB of workgroup memory: one channel of a 4096-element line, or more
// channels of a shorter one.
#define CACHE_LENGTH 4096
shared float realCache[CACHE_LENGTH];
shared float imaginaryCache[CACHE_LENGTH];

vec4 pixelBufferReal[32];
vec4 pixelBufferImaginary[32];

const float TWO_PI = 6.28318530717958647692;

void rotate(inout vec4 re, inout vec4 im, float angle)
{
    float c = cos(angle), s = sin(angle);
    vec4 r = re * c - im * s;
    im = re * s + im * c;
    re = r;
}

void dft2(inout vec4 r0, inout vec4 i0, inout vec4 r1, inout vec4 i1)
{
    vec4 dr = r0 - r1, di = i0 - i1;
    r0 += r1;
    i0 += i1;
    r1 = dr;
    i1 = di;
}

// direction -1 forward, +1 inverse.
void dft4(inout vec4 r0, inout vec4 i0, inout vec4 r1, inout vec4 i1, inout vec4 r2, inout vec4 i2,
          inout vec4 r3, inout vec4 i3, float direction)
{
    vec4 ar = r0 + r2, ai = i0 + i2, br = r0 - r2, bi = i0 - i2;
    vec4 cr = r1 + r3, ci = i1 + i3, dr = r1 - r3, di = i1 - i3;
    vec4 er = -direction * di, ei = direction * dr;
    r0 = ar + cr;
    i0 = ai + ci;
    r2 = ar - cr;
    i2 = ai - ci;
    r1 = br + er;
    i1 = bi + ei;
    r3 = br - er;
    i3 = bi - ei;
}

// DFT of the R registers base, base + stride, ...; result k lands in
// register base + k * stride. R is 2, 4, 8, 16 or 32; the larger ones are
// split into four interleaved quarter-length DFTs.
void registerDft(const int R, const int base, const int stride, const float direction)
{
    if (R == 2) {
        dft2(pixelBufferReal[base], pixelBufferImaginary[base], pixelBufferReal[base + stride],
             pixelBufferImaginary[base + stride]);
    } else if (R == 4) {
        dft4(pixelBufferReal[base], pixelBufferImaginary[base], pixelBufferReal[base + stride],
             pixelBufferImaginary[base + stride], pixelBufferReal[base + 2 * stride],
             pixelBufferImaginary[base + 2 * stride], pixelBufferReal[base + 3 * stride],
             pixelBufferImaginary[base + 3 * stride], direction);
    } else {
        const int Q = R / 4;
        vec4 vr[32];
        vec4 vi[32];
        [[unroll]] for (int r = 0; r < R; ++r) {
            vr[r] = pixelBufferReal[base + r * stride];
            vi[r] = pixelBufferImaginary[base + r * stride];
        }
        // 4-point DFTs over x[n2 + Q n1], then the twiddles of the split.
        [[unroll]] for (int n2 = 0; n2 < Q; ++n2) {
            dft4(vr[n2], vi[n2], vr[n2 + Q], vi[n2 + Q], vr[n2 + 2 * Q], vi[n2 + 2 * Q], vr[n2 + 3 * Q],
                 vi[n2 + 3 * Q], direction);
            [[unroll]] for (int k1 = 1; k1 < 4; ++k1) {
                if (n2 > 0)
                    rotate(vr[n2 + Q * k1], vi[n2 + Q * k1], direction * TWO_PI * float(n2 * k1) / float(R));
            }
        }
        // Q-point DFTs over n2 for each k1; X[k1 + 4 k2].
        [[unroll]] for (int k1 = 0; k1 < 4; ++k1) {
            const int o = Q * k1;
            if (Q == 2) {
                dft2(vr[o], vi[o], vr[o + 1], vi[o + 1]);
            } else if (Q == 4) {
                dft4(vr[o], vi[o], vr[o + 1], vi[o + 1], vr[o + 2], vi[o + 2], vr[o + 3], vi[o + 3], direction);
            } else {
                // Q = 8 as 4 x 2: its result k + 4 m sits at o + 2 k + m.
                [[unroll]] for (int m = 0; m < 2; ++m) {
                    dft4(vr[o + m], vi[o + m], vr[o + m + 2], vi[o + m + 2], vr[o + m + 4], vi[o + m + 4],
                         vr[o + m + 6], vi[o + m + 6], direction);
                }
                [[unroll]] for (int k = 1; k < 4; ++k)
                    rotate(vr[o + 1 + 2 * k], vi[o + 1 + 2 * k], direction * TWO_PI * float(k) / 8.0);
                [[unroll]] for (int k = 0; k < 4; ++k)
                    dft2(vr[o + 2 * k], vi[o + 2 * k], vr[o + 2 * k + 1], vi[o + 2 * k + 1]);
            }
        }
        [[unroll]] for (int k1 = 0; k1 < 4; ++k1) {
            [[unroll]] for (int k2 = 0; k2 < Q; ++k2) {
                const int source = Q == 8 ? Q * k1 + 2 * (k2 & 3) + (k2 >> 2) : Q * k1 + k2;
                pixelBufferReal[base + (k1 + 4 * k2) * stride] = vr[source];
                pixelBufferImaginary[base + (k1 + 4 * k2) * stride] = vi[source];
            }
        }
    }
}

// Butterfly b of a pass of radix R after a span of Ns: it works on line
// index j = t + A b and its registers b + r B (B = E / R butterflies per
// invocation).
void butterfly(const int A, const int E, const int R, const int Ns, const float direction, int t, const int b)
{
    const int B = E / R;
    if (Ns > 1) {
        float angle = direction * TWO_PI * float((t + A * b) & (Ns - 1)) / float(Ns * R);
        [[unroll]] for (int r = 1; r < R; ++r)
            rotate(pixelBufferReal[b + r * B], pixelBufferImaginary[b + r * B], angle * float(r));
    }
    registerDft(R, b, B, direction);
}

void radixPass(const int A, const int E, const int R, const int Ns, const float direction, int t)
{
    // Spelled out: the optimiser does not unroll a loop around this body.
    const int B = E / R;
    butterfly(A, E, R, Ns, direction, t, 0);
    if (B > 1)
        butterfly(A, E, R, Ns, direction, t, 1);
    if (B > 2) {
        butterfly(A, E, R, Ns, direction, t, 2);
        butterfly(A, E, R, Ns, direction, t, 3);
    }
    if (B > 4) {
        butterfly(A, E, R, Ns, direction, t, 4);
        butterfly(A, E, R, Ns, direction, t, 5);
        butterfly(A, E, R, Ns, direction, t, 6);
        butterfly(A, E, R, Ns, direction, t, 7);
    }
}

// Moves channels first .. first + count - 1 of the pass results to their
// sorted places: after it, register m holds line index t + A m.
void exchangeRound(const int N, const int A, const int E, const int R, const int Ns, const int first,
                   const int count, int t, bool working)
{
    const int B = E / R;
    if (working) {
        [[unroll]] for (int b = 0; b < B; ++b) {
            int j = t + A * b;
            int place = (j / Ns) * Ns * R + (j & (Ns - 1));
            [[unroll]] for (int r = 0; r < R; ++r) {
                [[unroll]] for (int c = 0; c < count; ++c) {
                    realCache[c * N + place + r * Ns] = pixelBufferReal[b + r * B][first + c];
                    imaginaryCache[c * N + place + r * Ns] = pixelBufferImaginary[b + r * B][first + c];
                }
            }
        }
    }
    barrier();
    if (working) {
        [[unroll]] for (int m = 0; m < E; ++m) {
            [[unroll]] for (int c = 0; c < count; ++c) {
                pixelBufferReal[m][first + c] = realCache[c * N + t + A * m];
                pixelBufferImaginary[m][first + c] = imaginaryCache[c * N + t + A * m];
            }
        }
    }
    barrier();
}

// Channels at or above `channels` are not moved: their results are not kept.
void exchange(const int N, const int A, const int E, const int R, const int Ns, int channels, int t, bool working)
{
    const int perRound = CACHE_LENGTH / N >= 4 ? 4 : CACHE_LENGTH / N;
    if (perRound == 4) {
        if (channels == 1)
            exchangeRound(N, A, E, R, Ns, 0, 1, t, working);
        else if (channels == 2)
            exchangeRound(N, A, E, R, Ns, 0, 2, t, working);
        else if (channels == 3)
            exchangeRound(N, A, E, R, Ns, 0, 3, t, working);
        else
            exchangeRound(N, A, E, R, Ns, 0, 4, t, working);
    } else if (perRound == 2) {
        if (channels == 1) {
            exchangeRound(N, A, E, R, Ns, 0, 1, t, working);
        } else {
            exchangeRound(N, A, E, R, Ns, 0, 2, t, working);
            if (channels == 3)
                exchangeRound(N, A, E, R, Ns, 2, 1, t, working);
            else if (channels == 4)
                exchangeRound(N, A, E, R, Ns, 2, 2, t, working);
        }
    } else {
        exchangeRound(N, A, E, R, Ns, 0, 1, t, working);
        if (channels > 1)
            exchangeRound(N, A, E, R, Ns, 1, 1, t, working);
        if (channels > 2)
            exchangeRound(N, A, E, R, Ns, 2, 1, t, working);
        if (channels > 3)
            exchangeRound(N, A, E, R, Ns, 3, 1, t, working);
    }
}

void loadLine(const int A, const int E, int t, int g)
{
    [[unroll]] for (int m = 0; m < E; ++m) {
        int i = t + A * m;
        if (stage == 0) {
            pixelBufferReal[m] = imageLoad(original, ivec2(i, g));
            pixelBufferImaginary[m] = vec4(0.0);
        } else if (stage == 3) {
            pixelBufferReal[m] = imageLoad(spectrumReal, ivec2(i, g));
            pixelBufferImaginary[m] = imageLoad(spectrumimaginary, ivec2(i, g));
        } else {
            pixelBufferReal[m] = imageLoad(spectrumReal, ivec2(g, i));
            pixelBufferImaginary[m] = imageLoad(spectrumimaginary, ivec2(g, i));
        }
    }
}

// Channels at or above numberOfChannels keep the values loaded (read again
// here, since the passes mixed them).
void storeLine(const int N, const int A, const int E, int t, int g)
{
    const float scale = 1.0 / float(N);
    const bvec4 keep = greaterThanEqual(ivec4(0, 1, 2, 3), ivec4(numberOfChannels));
    const bool anyKept = numberOfChannels < 4;
    [[unroll]] for (int m = 0; m < E; ++m) {
        int i = t + A * m;
        vec4 re = pixelBufferReal[m], im = pixelBufferImaginary[m];
        if (stage == 0) {
            if (anyKept) {
                re = mix(re, imageLoad(original, ivec2(i, g)), keep);
                im = mix(im, vec4(0.0), keep);
            }
            imageStore(spectrumReal, ivec2(i, g), re);
            imageStore(spectrumimaginary, ivec2(i, g), im);
        } else if (stage == 3) {
            if (anyKept)
                re = mix(re, imageLoad(spectrumReal, ivec2(i, g)), keep);
            re *= scale;
            re.a = 1.0;
            imageStore(inverse, ivec2(i, g), re);
        } else {
            if (anyKept) {
                re = mix(re, imageLoad(spectrumReal, ivec2(g, i)), keep);
                im = mix(im, imageLoad(spectrumimaginary, ivec2(g, i)), keep);
            }
            if (stage == 1) {
                re.a = 1.0;
                im.a = 1.0;
            } else {
                re *= scale;
                im *= scale;
            }
            imageStore(spectrumReal, ivec2(g, i), re);
            imageStore(spectrumimaginary, ivec2(g, i), im);
        }
    }
}

void transformLine(const int N, const int A, const int R0, const int R1, const int R2, const int R3, const int R4)
{
    const int E = N / A;
    const float direction = stage < 2 ? -1.0 : 1.0;
    // Alpha is replaced by 1 after stages 1 and 3, so its transform is not needed there.
    const int channels = (stage == 1 || stage == 3) ? min(numberOfChannels, 3) : min(numberOfChannels, 4);
    int t = int(gl_LocalInvocationID.x), g = int(gl_WorkGroupID.x);
    bool working = A == 128 || t < A;

    if (working)
        loadLine(A, E, t, g);
    if (channels < 1) {
        if (working)
            storeLine(N, A, E, t, g);
        return;
    }
    if (working)
        radixPass(A, E, R0, 1, direction, t);
    exchange(N, A, E, R0, 1, channels, t, working);
    if (working)
        radixPass(A, E, R1, R0, direction, t);
    if (R2 > 1) {
        exchange(N, A, E, R1, R0, channels, t, working);
        if (working)
            radixPass(A, E, R2, R0 * R1, direction, t);
    }
    if (R3 > 1) {
        exchange(N, A, E, R2, R0 * R1, channels, t, working);
        if (working)
            radixPass(A, E, R3, R0 * R1 * R2, direction, t);
    }
    if (R4 > 1) {
        exchange(N, A, E, R3, R0 * R1 * R2, channels, t, working);
        if (working)
            radixPass(A, E, R4, R0 * R1 * R2 * R3, direction, t);
    }
    if (working)
        storeLine(N, A, E, t, g);
}

void main()
{
    // Other line lengths are not transformed: the textures keep their contents.
    if (textureSize != LINE)
        return;
    transformLine(LINE, ACTIVE, RADIX_LIST);
}
