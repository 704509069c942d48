/*
 * Turns one seed into four 64-bit words of state and draws integers and floats from them by way of
 * Next. Draws advance the state, so their order is part of a repeatable run.
 */
#include "engine/util/Random.h"

namespace engine {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    for (auto& v : s_) v = SplitMix(seed);
}

uint64_t Random::Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int Random::Range(int min, int max) {
    // An empty range takes no draw, so the sequence stays where it was.
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection sampling keeps the draw exactly uniform.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    // For span 10 the limit ends in 610, so the top six 64-bit values are drawn again.
    do {
        v = Next();
    } while (v >= limit);
    return static_cast<int>(min + static_cast<int64_t>(v % span));
}

float Random::Range(float min, float max) {
    // 24 random bits over [0, 2^24] inclusive so both ends can be drawn.
    const uint64_t v = Next() >> 40;
    // The top draw, 2^24 - 1, gives exactly 1.
    const double t = static_cast<double>(v) / static_cast<double>((1ull << 24) - 1);
    return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

Random& Random::Global() {
    thread_local Random r(1);
    return r;
}

}  // namespace engine
