#version 420
// What the particle system needs of each particle beyond the fragment's
// position: two texels a particle, `rowParticles` particles a row. First
// texel: the particle's offset, its spread and its brightness; second: the
// cosine and sine of its angle.

#include "particleRandom.glsl"

layout(location = 0) in vec3 passPosition;
layout(location = 1) in vec2 passUV;

layout(binding = 1) uniform FragmentUniforms {
    int gamma;
    int seed;
    int rowParticles;
};

layout(location = 0) out vec4 fragmentColor;

void main()
{
    const ivec2 texel = ivec2(gl_FragCoord.xy);
    const int i = texel.y * rowParticles + texel.x / 2;
    const int currentSeed = seed + i;
    if (texel.x % 2 == 0) {
        vec2 offset = vec2(random(float(i) * 0.01234567), random(0.01876543 * float(i) + 0.987654)) * 0.5;
        float b = particleBrightness(random(float(currentSeed) / 0.23424) * 0.5 + 0.5, gamma);
        fragmentColor = vec4(offset, random(float(currentSeed) * 0.34586), b);
    } else {
        float angle = random(float(currentSeed + 666));
        fragmentColor = vec4(cos(angle), sin(angle), 0.0, 0.0);
    }
}
