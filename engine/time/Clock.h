#pragma once
// Virtual game time in whole microseconds. Game code reads time only from here, never from the wall clock.
#include <cmath>
#include <cstdint>

namespace engine {

using Micros = int64_t;

// Seconds to microseconds, rounded to the nearest once, so sums like 0.06 * i + 0.1 land exactly.
inline Micros ToMicros(double seconds) { return static_cast<Micros>(std::llround(seconds * 1e6)); }
inline double ToSeconds(Micros m) { return static_cast<double>(m) / 1e6; }

class Clock {
public:
    // Current virtual time.
    Micros Now() const { return now_; }
    double NowSeconds() const { return ToSeconds(now_); }
    // Moves time forward (never back).
    void AdvanceTo(Micros t) {
        if (t > now_) now_ = t;
    }

private:
    Micros now_ = 0;
};

}  // namespace engine
