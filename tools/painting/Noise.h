#pragma once
// Smooth gradient noise, seeded, roughly in [-1, 1].
class Noise {
public:
    explicit Noise(int seed);

    float value(float x, float y) const;
    // Sum of octaves, each twice as fine and half as strong.
    float fractal(float x, float y, int octaves) const;

private:
    int seed;
    float depth;
};
