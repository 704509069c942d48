#pragma once
// The game's one seedable random generator: integer draws uniform in [min, max), float draws in [min, max].
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    // Restarts the sequence; the same seed always gives the same draws on every machine.
    void Seed(uint64_t seed);
    // Uniform integer in [min, max); returns min when max <= min.
    int Range(int min, int max);
    // Uniform float in [min, max].
    float Range(float min, float max);
    // Next raw 64-bit value (xoshiro256**).
    uint64_t Next();

    // The generator the game draws from on this thread (seeded by --seed; each simulator thread has its own).
    static Random& Global();

private:
    uint64_t s_[4];
};

}  // namespace engine
