#pragma once
// A small seeded generator (PCG32). The standard distributions differ between
// library implementations, so the images would not be the same everywhere;
// this one gives the same numbers on every machine.
#include <cmath>
#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed) : state(0), increment((seed << 1u) | 1u)
    {
        next();
        state += seed * 0x9E3779B97F4A7C15ull;
        next();
    }

    uint32_t next()
    {
        uint64_t old = state;
        state = old * 6364136223846793005ull + increment;
        uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rotation = static_cast<uint32_t>(old >> 59u);
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }

    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    float uniform(float low, float high) { return low + (high - low) * uniform(); }
    int integer(int low, int high) { return low + static_cast<int>(uniform() * static_cast<float>(high - low + 1)); }
    bool chance(float probability) { return uniform() < probability; }

    float normal()
    {
        float u1 = uniform() + 1e-7f;
        float u2 = uniform();
        return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
    }

    // exp of a normal value: many small things and a few large ones, like dust.
    float logNormal(float median, float spread) { return median * std::exp(spread * normal()); }

private:
    uint64_t state;
    uint64_t increment;
};
