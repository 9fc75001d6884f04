// The pseudo-random values of the particle system. They depend on a
// particle's index and seed alone, so they are worked out once per particle
// (particleValues.frag) and read by every fragment (particleSystem.frag);
// written once here, they are the same float operations for both.

// In [-1, 1).
float random(float x)
{
    return fract(sin(x * 12.9898 + (x * 0.23424) * 78.233) * 43758.547) * 2.0 - 1.0;
}

// pow is undefined at 0 for exponents of 0 or below.
float particleBrightness(float b, int gamma)
{
    if (b > 0.0)
        return pow(b, float(gamma));
    return gamma > 0 ? 0.0 : 1.0;
}
