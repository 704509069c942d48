#pragma once
// Virtual game time in whole microseconds. Game code reads time only from here, never from the wall clock.
#include <cmath>
#include <cstdint>

namespace engine {

using Micros = int64_t;

// Seconds to microseconds, rounded to the nearest once (halves away from zero), so sums like 0.06 * i + 0.1
// land exactly.
inline Micros ToMicros(double seconds) {
    const double x = seconds * 1e6;
    // Below 2^52 the cut-off part is exact, so rounding by hand gives what llround gives without the library
    // call; larger, infinite or NaN values keep llround.
    if (!(std::fabs(x) < 0x1p52)) return static_cast<Micros>(std::llround(x));
    Micros whole = static_cast<Micros>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return whole;
}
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
