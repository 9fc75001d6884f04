#version 430
// One stage of a 2-D Fourier transform: each workgroup transforms one image
// line (stage 0: rows forward, 1: columns forward, 2: columns inverse, 3:
// rows inverse). The first module serves lines of 256 to 2048 elements, the
// second lines of 4096; each is compiled per line length LINE, stage STAGE,
// number CHANNELS of transformed channels (1, 3 or 4) and, for the stages
// that touch the image, its format FORMAT. A CPU device runs both sides of
// every branch and keeps loop-indexed values in memory, so nothing that is
// known when the module is built is left to a runtime branch or loop: the
// REP macros below unroll everything.
//
// Invocation t holds the elements t + A m (m < E = LINE / A) of the line in
// registers, all channels at once, and the line goes through three Stockham
// passes of large radix computed in registers. Between passes the values
// move through workgroup memory; on a CPU device every such access is a
// per-lane loop, so they are few and as wide as possible (two complex
// channels at a time). Channels that are not transformed never move: they
// are written back as loaded.
//
//! variant Line256Stage0Channels1Half LINE=256 STAGE=0 CHANNELS=1 FORMAT=rgba16f
//! variant Line256Stage0Channels1Float LINE=256 STAGE=0 CHANNELS=1 FORMAT=rgba32f
//! variant Line256Stage0Channels3Half LINE=256 STAGE=0 CHANNELS=3 FORMAT=rgba16f
//! variant Line256Stage0Channels3Float LINE=256 STAGE=0 CHANNELS=3 FORMAT=rgba32f
//! variant Line256Stage0Channels4Half LINE=256 STAGE=0 CHANNELS=4 FORMAT=rgba16f
//! variant Line256Stage0Channels4Float LINE=256 STAGE=0 CHANNELS=4 FORMAT=rgba32f
//! variant Line256Stage1Channels1 LINE=256 STAGE=1 CHANNELS=1
//! variant Line256Stage1Channels3 LINE=256 STAGE=1 CHANNELS=3
//! variant Line256Stage2Channels1 LINE=256 STAGE=2 CHANNELS=1
//! variant Line256Stage2Channels3 LINE=256 STAGE=2 CHANNELS=3
//! variant Line256Stage2Channels4 LINE=256 STAGE=2 CHANNELS=4
//! variant Line256Stage3Channels1Half LINE=256 STAGE=3 CHANNELS=1 FORMAT=rgba16f
//! variant Line256Stage3Channels1Float LINE=256 STAGE=3 CHANNELS=1 FORMAT=rgba32f
//! variant Line256Stage3Channels3Half LINE=256 STAGE=3 CHANNELS=3 FORMAT=rgba16f
//! variant Line256Stage3Channels3Float LINE=256 STAGE=3 CHANNELS=3 FORMAT=rgba32f
//! variant Line512Stage0Channels1Half LINE=512 STAGE=0 CHANNELS=1 FORMAT=rgba16f
//! variant Line512Stage0Channels1Float LINE=512 STAGE=0 CHANNELS=1 FORMAT=rgba32f
//! variant Line512Stage0Channels3Half LINE=512 STAGE=0 CHANNELS=3 FORMAT=rgba16f
//! variant Line512Stage0Channels3Float LINE=512 STAGE=0 CHANNELS=3 FORMAT=rgba32f
//! variant Line512Stage0Channels4Half LINE=512 STAGE=0 CHANNELS=4 FORMAT=rgba16f
//! variant Line512Stage0Channels4Float LINE=512 STAGE=0 CHANNELS=4 FORMAT=rgba32f
//! variant Line512Stage1Channels1 LINE=512 STAGE=1 CHANNELS=1
//! variant Line512Stage1Channels3 LINE=512 STAGE=1 CHANNELS=3
//! variant Line512Stage2Channels1 LINE=512 STAGE=2 CHANNELS=1
//! variant Line512Stage2Channels3 LINE=512 STAGE=2 CHANNELS=3
//! variant Line512Stage2Channels4 LINE=512 STAGE=2 CHANNELS=4
//! variant Line512Stage3Channels1Half LINE=512 STAGE=3 CHANNELS=1 FORMAT=rgba16f
//! variant Line512Stage3Channels1Float LINE=512 STAGE=3 CHANNELS=1 FORMAT=rgba32f
//! variant Line512Stage3Channels3Half LINE=512 STAGE=3 CHANNELS=3 FORMAT=rgba16f
//! variant Line512Stage3Channels3Float LINE=512 STAGE=3 CHANNELS=3 FORMAT=rgba32f
//! variant Line1024Stage0Channels1Half LINE=1024 STAGE=0 CHANNELS=1 FORMAT=rgba16f
//! variant Line1024Stage0Channels1Float LINE=1024 STAGE=0 CHANNELS=1 FORMAT=rgba32f
//! variant Line1024Stage0Channels3Half LINE=1024 STAGE=0 CHANNELS=3 FORMAT=rgba16f
//! variant Line1024Stage0Channels3Float LINE=1024 STAGE=0 CHANNELS=3 FORMAT=rgba32f
//! variant Line1024Stage0Channels4Half LINE=1024 STAGE=0 CHANNELS=4 FORMAT=rgba16f
//! variant Line1024Stage0Channels4Float LINE=1024 STAGE=0 CHANNELS=4 FORMAT=rgba32f
//! variant Line1024Stage1Channels1 LINE=1024 STAGE=1 CHANNELS=1
//! variant Line1024Stage1Channels3 LINE=1024 STAGE=1 CHANNELS=3
//! variant Line1024Stage2Channels1 LINE=1024 STAGE=2 CHANNELS=1
//! variant Line1024Stage2Channels3 LINE=1024 STAGE=2 CHANNELS=3
//! variant Line1024Stage2Channels4 LINE=1024 STAGE=2 CHANNELS=4
//! variant Line1024Stage3Channels1Half LINE=1024 STAGE=3 CHANNELS=1 FORMAT=rgba16f
//! variant Line1024Stage3Channels1Float LINE=1024 STAGE=3 CHANNELS=1 FORMAT=rgba32f
//! variant Line1024Stage3Channels3Half LINE=1024 STAGE=3 CHANNELS=3 FORMAT=rgba16f
//! variant Line1024Stage3Channels3Float LINE=1024 STAGE=3 CHANNELS=3 FORMAT=rgba32f
//! variant Line2048Stage0Channels1Half LINE=2048 STAGE=0 CHANNELS=1 FORMAT=rgba16f
//! variant Line2048Stage0Channels1Float LINE=2048 STAGE=0 CHANNELS=1 FORMAT=rgba32f
//! variant Line2048Stage0Channels3Half LINE=2048 STAGE=0 CHANNELS=3 FORMAT=rgba16f
//! variant Line2048Stage0Channels3Float LINE=2048 STAGE=0 CHANNELS=3 FORMAT=rgba32f
//! variant Line2048Stage0Channels4Half LINE=2048 STAGE=0 CHANNELS=4 FORMAT=rgba16f
//! variant Line2048Stage0Channels4Float LINE=2048 STAGE=0 CHANNELS=4 FORMAT=rgba32f
//! variant Line2048Stage1Channels1 LINE=2048 STAGE=1 CHANNELS=1
//! variant Line2048Stage1Channels3 LINE=2048 STAGE=1 CHANNELS=3
//! variant Line2048Stage2Channels1 LINE=2048 STAGE=2 CHANNELS=1
//! variant Line2048Stage2Channels3 LINE=2048 STAGE=2 CHANNELS=3
//! variant Line2048Stage2Channels4 LINE=2048 STAGE=2 CHANNELS=4
//! variant Line2048Stage3Channels1Half LINE=2048 STAGE=3 CHANNELS=1 FORMAT=rgba16f
//! variant Line2048Stage3Channels1Float LINE=2048 STAGE=3 CHANNELS=1 FORMAT=rgba32f
//! variant Line2048Stage3Channels3Half LINE=2048 STAGE=3 CHANNELS=3 FORMAT=rgba16f
//! variant Line2048Stage3Channels3Float LINE=2048 STAGE=3 CHANNELS=3 FORMAT=rgba32f
//! variant Line4096Stage0Channels1Half LINE=4096 STAGE=0 CHANNELS=1 FORMAT=rgba16f
//! variant Line4096Stage0Channels1Float LINE=4096 STAGE=0 CHANNELS=1 FORMAT=rgba32f
//! variant Line4096Stage0Channels3Half LINE=4096 STAGE=0 CHANNELS=3 FORMAT=rgba16f
//! variant Line4096Stage0Channels3Float LINE=4096 STAGE=0 CHANNELS=3 FORMAT=rgba32f
//! variant Line4096Stage0Channels4Half LINE=4096 STAGE=0 CHANNELS=4 FORMAT=rgba16f
//! variant Line4096Stage0Channels4Float LINE=4096 STAGE=0 CHANNELS=4 FORMAT=rgba32f
//! variant Line4096Stage1Channels1 LINE=4096 STAGE=1 CHANNELS=1
//! variant Line4096Stage1Channels3 LINE=4096 STAGE=1 CHANNELS=3
//! variant Line4096Stage2Channels1 LINE=4096 STAGE=2 CHANNELS=1
//! variant Line4096Stage2Channels3 LINE=4096 STAGE=2 CHANNELS=3
//! variant Line4096Stage2Channels4 LINE=4096 STAGE=2 CHANNELS=4
//! variant Line4096Stage3Channels1Half LINE=4096 STAGE=3 CHANNELS=1 FORMAT=rgba16f
//! variant Line4096Stage3Channels1Float LINE=4096 STAGE=3 CHANNELS=1 FORMAT=rgba32f
//! variant Line4096Stage3Channels3Half LINE=4096 STAGE=3 CHANNELS=3 FORMAT=rgba16f
//! variant Line4096Stage3Channels3Float LINE=4096 STAGE=3 CHANNELS=3 FORMAT=rgba32f

layout(binding = 0) uniform ComputeUniforms {
    int textureSize;
    int stage;
    int numberOfChannels;
};
#if STAGE == 0
layout(binding = 1, FORMAT) uniform readonly image2D original;
#endif
layout(binding = 2, rgba32f) uniform image2D spectrumReal;
layout(binding = 3, rgba32f) uniform image2D spectrumimaginary;
#if STAGE == 3
layout(binding = 4, FORMAT) uniform writeonly image2D inverse;
#endif

// A: invocations at work; E: values each; radices of up to three passes.
// BUTTERFLIESn = E / RADIXn, spelled out for the REP macros.
#if LINE == 256
#define A 32
#define E 8
#define RADIX0 8
#define RADIX1 8
#define RADIX2 4
#define BUTTERFLIES0 1
#define BUTTERFLIES1 1
#define BUTTERFLIES2 2
#elif LINE == 512
#define A 64
#define E 8
#define RADIX0 8
#define RADIX1 8
#define RADIX2 8
#define BUTTERFLIES0 1
#define BUTTERFLIES1 1
#define BUTTERFLIES2 1
#elif LINE == 1024
#define A 64
#define E 16
#define RADIX0 16
#define RADIX1 16
#define RADIX2 4
#define BUTTERFLIES0 1
#define BUTTERFLIES1 1
#define BUTTERFLIES2 4
#elif LINE == 2048
#define A 128
#define E 16
#define RADIX0 16
#define RADIX1 16
#define RADIX2 8
#define BUTTERFLIES0 1
#define BUTTERFLIES1 1
#define BUTTERFLIES2 2
#else
#define A 128
#define E 32
#define RADIX0 32
#define RADIX1 32
#define RADIX2 4
#define BUTTERFLIES0 1
#define BUTTERFLIES1 1
#define BUTTERFLIES2 8
#endif

// Short lines go several to a group (LINES), each with its own A invocations
// and its own part of workgroup memory: a CPU device pays for every group it
// starts. No invocation idles, since idle ones still take their turn at every
// barrier.
#if LINE == 256
#define LINES 4
#define GROUP_SIZE 128
#elif LINE == 512
#define LINES 2
#define GROUP_SIZE 128
#elif LINE == 1024
#define LINES 1
#define GROUP_SIZE 64
#else
#define LINES 1
#define GROUP_SIZE 128
#endif
#if A * LINES != GROUP_SIZE
#error "a group is LINES lines of A invocations"
#endif
layout(local_size_x = GROUP_SIZE) in;

// Forward transforms use e^(-i angle), inverse ones e^(+i angle).
#if STAGE < 2
#define DIRECTION -1.0
#else
#define DIRECTION 1.0
#endif
#define REP1(F, o) F(o)
#define REP2(F, o) F(o) F((o) + 1)
#define REP4(F, o) REP2(F, o) REP2(F, (o) + 2)
#define REP8(F, o) REP4(F, o) REP4(F, (o) + 4)
#define REP16(F, o) REP8(F, o) REP8(F, (o) + 8)
#define REP32(F, o) REP16(F, o) REP16(F, (o) + 16)
#if E == 8
#define REP_E(F) REP8(F, 0)
#elif E == 16
#define REP_E(F) REP16(F, 0)
#else
#define REP_E(F) REP32(F, 0)
#endif

// 32 KiB of workgroup memory: pairs of channels (real, imaginary, real,
// imaginary) for lines up to 2048, single channels for 4096. Line l of the
// group uses 2 LINE elements from cacheOffset = 2 LINE l.
#if LINE <= 2048
shared vec4 pairCache[2048];
#else
shared vec2 singleCache[4096];
#endif
int cacheOffset = 0;

vec4 pixelBufferReal[32];
vec4 pixelBufferImaginary[32];
vec4 loadedReal[32];
vec4 loadedImaginary[32];

const float TWO_PI = 6.28318530717958647692;

void rotate(const int a, float angle)
{
    float c = cos(angle), s = sin(angle);
    vec4 r = pixelBufferReal[a] * c - pixelBufferImaginary[a] * s;
    pixelBufferImaginary[a] = pixelBufferReal[a] * s + pixelBufferImaginary[a] * c;
    pixelBufferReal[a] = r;
}

// Rotation by DIRECTION 2 pi numerator / denominator; quarter turns exactly.
void rotateConstant(const int a, const int numerator, const int denominator)
{
    const int turn = (4 * numerator) % denominator == 0 ? (4 * numerator / denominator) % 4 : -1;
    vec4 re = pixelBufferReal[a], im = pixelBufferImaginary[a];
    if (turn == 0) {
    } else if (turn == 2) {
        pixelBufferReal[a] = -re;
        pixelBufferImaginary[a] = -im;
    } else if (turn == 1) {
        pixelBufferReal[a] = -DIRECTION * im;
        pixelBufferImaginary[a] = DIRECTION * re;
    } else if (turn == 3) {
        pixelBufferReal[a] = DIRECTION * im;
        pixelBufferImaginary[a] = -DIRECTION * re;
    } else {
        rotate(a, DIRECTION * TWO_PI * float(numerator) / float(denominator));
    }
}

void dft2(const int a, const int b)
{
    vec4 dr = pixelBufferReal[a] - pixelBufferReal[b], di = pixelBufferImaginary[a] - pixelBufferImaginary[b];
    pixelBufferReal[a] += pixelBufferReal[b];
    pixelBufferImaginary[a] += pixelBufferImaginary[b];
    pixelBufferReal[b] = dr;
    pixelBufferImaginary[b] = di;
}

void dft4(const int a, const int b, const int c, const int d)
{
    vec4 ar = pixelBufferReal[a] + pixelBufferReal[c], ai = pixelBufferImaginary[a] + pixelBufferImaginary[c];
    vec4 br = pixelBufferReal[a] - pixelBufferReal[c], bi = pixelBufferImaginary[a] - pixelBufferImaginary[c];
    vec4 cr = pixelBufferReal[b] + pixelBufferReal[d], ci = pixelBufferImaginary[b] + pixelBufferImaginary[d];
    vec4 dr = pixelBufferReal[b] - pixelBufferReal[d], di = pixelBufferImaginary[b] - pixelBufferImaginary[d];
    vec4 er = -DIRECTION * di, ei = DIRECTION * dr;
    pixelBufferReal[a] = ar + cr;
    pixelBufferImaginary[a] = ai + ci;
    pixelBufferReal[c] = ar - cr;
    pixelBufferImaginary[c] = ai - ci;
    pixelBufferReal[b] = br + er;
    pixelBufferImaginary[b] = bi + ei;
    pixelBufferReal[d] = br - er;
    pixelBufferImaginary[d] = bi - ei;
}

// R = 4 Q points at registers o + k s: 4-point DFTs over x[n2 + Q n1], the
// twiddles W_R^(n2 k1), Q-point DFTs over n2, then X[k1 + 4 k2] (found at
// register o + (Q k1 + k2) s) moved to register o + (k1 + 4 k2) s.
vec4 sortReal[32];
vec4 sortImaginary[32];
#define SORT_SAVE(k) sortReal[k] = pixelBufferReal[o + (k) * s]; sortImaginary[k] = pixelBufferImaginary[o + (k) * s];
#define SORT_PUT(k) pixelBufferReal[o + (k) * s] = sortReal[Q * ((k) % 4) + (k) / 4]; \
    pixelBufferImaginary[o + (k) * s] = sortImaginary[Q * ((k) % 4) + (k) / 4];
#define SPLIT_FOUR(n2) dft4(o + (n2) * s, o + ((n2) + Q) * s, o + ((n2) + 2 * Q) * s, o + ((n2) + 3 * Q) * s);
#define SPLIT_TWIDDLE(n2) rotateConstant(o + ((n2) + Q) * s, (n2), R); \
    rotateConstant(o + ((n2) + 2 * Q) * s, 2 * (n2), R); rotateConstant(o + ((n2) + 3 * Q) * s, 3 * (n2), R);

void dft8(const int o, const int s)
{
    const int R = 8, Q = 2;
    REP2(SPLIT_FOUR, 0)
    REP2(SPLIT_TWIDDLE, 0)
    dft2(o, o + s);
    dft2(o + 2 * s, o + 3 * s);
    dft2(o + 4 * s, o + 5 * s);
    dft2(o + 6 * s, o + 7 * s);
    REP8(SORT_SAVE, 0)
    REP8(SORT_PUT, 0)
}

void dft16(const int o, const int s)
{
    const int R = 16, Q = 4;
    REP4(SPLIT_FOUR, 0)
    REP4(SPLIT_TWIDDLE, 0)
    dft4(o, o + s, o + 2 * s, o + 3 * s);
    dft4(o + 4 * s, o + 5 * s, o + 6 * s, o + 7 * s);
    dft4(o + 8 * s, o + 9 * s, o + 10 * s, o + 11 * s);
    dft4(o + 12 * s, o + 13 * s, o + 14 * s, o + 15 * s);
    REP16(SORT_SAVE, 0)
    REP16(SORT_PUT, 0)
}

void dft32(const int o, const int s)
{
    const int R = 32, Q = 8;
    REP8(SPLIT_FOUR, 0)
    REP8(SPLIT_TWIDDLE, 0)
    dft8(o, s);
    dft8(o + 8 * s, s);
    dft8(o + 16 * s, s);
    dft8(o + 24 * s, s);
    REP32(SORT_SAVE, 0)
    REP32(SORT_PUT, 0)
}

void registerDft(const int R, const int o, const int s)
{
    if (R == 2)
        dft2(o, o + s);
    else if (R == 4)
        dft4(o, o + s, o + 2 * s, o + 3 * s);
    else if (R == 8)
        dft8(o, s);
    else if (R == 16)
        dft16(o, s);
    else
        dft32(o, s);
}

// Butterfly b of a pass of radix R after a span of Ns works on line index
// t + A b and the registers b + r B (B = E / R).
#define TWIDDLE(r) if ((r) > 0) rotate(b + (r) * B, angle * float(r));
#define DEFINE_BUTTERFLY(R) \
    void butterfly##R(const int Ns, const int b, int t) \
    { \
        const int B = E / R; \
        if (Ns > 1) { \
            float angle = DIRECTION * TWO_PI * float((t + A * b) & (Ns - 1)) / float(Ns * R); \
            REP##R(TWIDDLE, 0) \
        } \
        registerDft(R, b, B); \
    }
DEFINE_BUTTERFLY(4)
DEFINE_BUTTERFLY(8)
DEFINE_BUTTERFLY(16)
DEFINE_BUTTERFLY(32)

#define CALL_(name, R) name##R
#define CALL(name, R) CALL_(name, R)
#define REPN_(n) REP##n
#define REPN(n) REPN_(n)

// Moving the pass results to their sorted places: afterwards register m
// holds line index t + A m again. Channels first and second (second < 0:
// none) in one round.
vec4 pairOf(const int m, const int first, const int second)
{
    return vec4(pixelBufferReal[m][first], pixelBufferImaginary[m][first],
                second >= 0 ? pixelBufferReal[m][second] : 0.0, second >= 0 ? pixelBufferImaginary[m][second] : 0.0);
}

void takePair(const int m, const int first, const int second, vec4 value)
{
    pixelBufferReal[m][first] = value.x;
    pixelBufferImaginary[m][first] = value.y;
    if (second >= 0) {
        pixelBufferReal[m][second] = value.z;
        pixelBufferImaginary[m][second] = value.w;
    }
}

#if LINE <= 2048
// Up to four channels: first pair at offset 0, second pair at offset LINE
// (lines of up to 1024 hold both in one round).
#define WRITE_R(r) pairCache[cacheOffset + base + (r) * Ns] = pairOf(b + (r) * B, c0, c1); \
    if (c2 >= 0) pairCache[cacheOffset + LINE + base + (r) * Ns] = pairOf(b + (r) * B, c2, c3);
#define DEFINE_WRITE(R) \
    void writeButterfly##R(const int Ns, const int b, const int c0, const int c1, const int c2, const int c3, int t) \
    { \
        const int B = E / R; \
        int j = t + A * b; \
        int base = (j / Ns) * Ns * R + (j & (Ns - 1)); \
        REP##R(WRITE_R, 0) \
    }
DEFINE_WRITE(4)
DEFINE_WRITE(8)
DEFINE_WRITE(16)
DEFINE_WRITE(32)

void writeButterfly(const int R, const int Ns, const int b, const int c0, const int c1, const int c2, const int c3, int t)
{
    if (R == 4)
        writeButterfly4(Ns, b, c0, c1, c2, c3, t);
    else if (R == 8)
        writeButterfly8(Ns, b, c0, c1, c2, c3, t);
    else if (R == 16)
        writeButterfly16(Ns, b, c0, c1, c2, c3, t);
    else
        writeButterfly32(Ns, b, c0, c1, c2, c3, t);
}

#define WRITE_B(b) if ((b) < E / R) writeButterfly(R, Ns, (b), c0, c1, c2, c3, t);
#define READ_M(m) takePair(m, c0, c1, pairCache[cacheOffset + t + A * (m)]); \
    if (c2 >= 0) takePair(m, c2, c3, pairCache[cacheOffset + LINE + t + A * (m)]);

void exchangeRound(const int R, const int Ns, const int c0, const int c1, const int c2, const int c3, int t)
{
    REP8(WRITE_B, 0)
    barrier();
    REP_E(READ_M)
    barrier();
}

void exchange(const int R, const int Ns, int t)
{
#if LINE <= 1024
    exchangeRound(R, Ns, 0, CHANNELS > 1 ? 1 : -1, CHANNELS > 2 ? 2 : -1, CHANNELS > 3 ? 3 : -1, t);
#else
    exchangeRound(R, Ns, 0, CHANNELS > 1 ? 1 : -1, -1, -1, t);
    if (CHANNELS > 2)
        exchangeRound(R, Ns, 2, CHANNELS > 3 ? 3 : -1, -1, -1, t);
#endif
}
#else
#define WRITE_R(r) singleCache[base + (r) * Ns] = \
    vec2(pixelBufferReal[b + (r) * B][c], pixelBufferImaginary[b + (r) * B][c]);
#define DEFINE_WRITE(R) \
    void writeButterfly##R(const int Ns, const int b, const int c, int t) \
    { \
        const int B = E / R; \
        int j = t + A * b; \
        int base = (j / Ns) * Ns * R + (j & (Ns - 1)); \
        REP##R(WRITE_R, 0) \
    }
DEFINE_WRITE(4)
DEFINE_WRITE(8)
DEFINE_WRITE(16)
DEFINE_WRITE(32)

void writeButterfly(const int R, const int Ns, const int b, const int c, int t)
{
    if (R == 4)
        writeButterfly4(Ns, b, c, t);
    else if (R == 8)
        writeButterfly8(Ns, b, c, t);
    else if (R == 16)
        writeButterfly16(Ns, b, c, t);
    else
        writeButterfly32(Ns, b, c, t);
}

#define WRITE_B(b) if ((b) < E / R) writeButterfly(R, Ns, (b), c, t);
#define READ_M(m) { vec2 v = singleCache[t + A * (m)]; \
        pixelBufferReal[m][c] = v.x; pixelBufferImaginary[m][c] = v.y; }

void exchangeRound(const int R, const int Ns, const int c, int t)
{
    REP8(WRITE_B, 0)
    barrier();
    REP_E(READ_M)
    barrier();
}

void exchange(const int R, const int Ns, int t)
{
    exchangeRound(R, Ns, 0, t);
    if (CHANNELS > 1)
        exchangeRound(R, Ns, 1, t);
    if (CHANNELS > 2)
        exchangeRound(R, Ns, 2, t);
    if (CHANNELS > 3)
        exchangeRound(R, Ns, 3, t);
}
#endif

#if STAGE == 0
#define LOAD(m) pixelBufferReal[m] = imageLoad(original, ivec2(t + A * (m), g)); \
    pixelBufferImaginary[m] = vec4(0.0);
#elif STAGE == 3
#define LOAD(m) pixelBufferReal[m] = imageLoad(spectrumReal, ivec2(t + A * (m), g)); \
    pixelBufferImaginary[m] = imageLoad(spectrumimaginary, ivec2(t + A * (m), g));
#else
#define LOAD(m) pixelBufferReal[m] = imageLoad(spectrumReal, ivec2(g, t + A * (m))); \
    pixelBufferImaginary[m] = imageLoad(spectrumimaginary, ivec2(g, t + A * (m)));
#endif
#define REMEMBER(m) loadedReal[m] = pixelBufferReal[m]; loadedImaginary[m] = pixelBufferImaginary[m];

// Transformed channels from the registers, kept ones as loaded.
const bvec4 kept = bvec4(CHANNELS <= 0, CHANNELS <= 1, CHANNELS <= 2, CHANNELS <= 3);
#define SCALE (1.0 / float(LINE))
#if STAGE == 0
#define STORE(m) { ivec2 p = ivec2(t + A * (m), g); \
        imageStore(spectrumReal, p, mix(pixelBufferReal[m], loadedReal[m], kept)); \
        imageStore(spectrumimaginary, p, mix(pixelBufferImaginary[m], vec4(0.0), kept)); }
#elif STAGE == 1
#define STORE(m) { ivec2 p = ivec2(g, t + A * (m)); \
        vec4 re = mix(pixelBufferReal[m], loadedReal[m], kept); \
        vec4 im = mix(pixelBufferImaginary[m], loadedImaginary[m], kept); \
        imageStore(spectrumReal, p, vec4(re.rgb, 1.0)); \
        imageStore(spectrumimaginary, p, vec4(im.rgb, 1.0)); }
#elif STAGE == 2
#define STORE(m) { ivec2 p = ivec2(g, t + A * (m)); \
        imageStore(spectrumReal, p, mix(pixelBufferReal[m], loadedReal[m], kept) * SCALE); \
        imageStore(spectrumimaginary, p, mix(pixelBufferImaginary[m], loadedImaginary[m], kept) * SCALE); }
#else
#define STORE(m) { vec4 re = mix(pixelBufferReal[m], loadedReal[m], kept) * SCALE; \
        imageStore(inverse, ivec2(t + A * (m), g), vec4(re.rgb, 1.0)); }
#endif

void main()
{
    // Other line lengths belong to other modules: the textures stay as they are.
    if (textureSize != LINE)
        return;
    const int invocation = int(gl_LocalInvocationID.x);
    int t = invocation % A, g = int(gl_WorkGroupID.x) * LINES + invocation / A;
    cacheOffset = 2 * LINE * (invocation / A);

    REP_E(LOAD)
    REP_E(REMEMBER)
#if CHANNELS > 0
#define PASS0(b) CALL(butterfly, RADIX0)(1, (b), t);
    REPN(BUTTERFLIES0)(PASS0, 0)
    exchange(RADIX0, 1, t);
#define PASS1(b) CALL(butterfly, RADIX1)(RADIX0, (b), t);
    REPN(BUTTERFLIES1)(PASS1, 0)
    exchange(RADIX1, RADIX0, t);
#define PASS2(b) CALL(butterfly, RADIX2)(RADIX0 * RADIX1, (b), t);
    REPN(BUTTERFLIES2)(PASS2, 0)
#endif
    REP_E(STORE)
}
