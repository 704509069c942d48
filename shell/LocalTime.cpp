/*
 * Converts between local second counts and calendar dates, with a clock that tests can pin.
 * LocalNow goes through LocalSecondsNow, so a pinned time reaches both. The date conversions count
 * years from 1 March, which puts the leap day at the end of a year.
 */
#include "shell/LocalTime.h"

#include <chrono>
#include <ctime>

namespace {
std::optional<int64_t> g_pinnedNow;

// Rounds toward minus infinity, where plain division rounds toward zero: -1 / 86400 gives -1, so
// the remainder stays within 0..86399.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

void SetLocalNowForTests(std::optional<int64_t> localSeconds) {
    g_pinnedNow = localSeconds;
}

int64_t LocalSecondsNow() {
    if (g_pinnedNow) return *g_pinnedNow;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Ticks before the epoch do not occur on a device clock, so flooring equals rounding toward zero.
    const int64_t unixSeconds = std::chrono::floor<std::chrono::seconds>(now).count();
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the offset east of UTC in seconds, daylight saving included: UTC+2 adds 7200.
    return unixSeconds + static_cast<int64_t>(local.tm_gmtoff) + kSecondsTo1970;
}

LocalDateTime LocalNow() {
    return FromLocalSeconds(LocalSecondsNow());
}

int64_t DaysFromCivil(int year, int month, int day) {
    // Howard Hinnant's days_from_civil, shifted so that 0001-01-01 is day 0.
    int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // March becomes 0 and February 11. For 0001-01-01, y is 0, mp 10 and doy 306, so the result is
    // 306 - 306 = 0.
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // 0000-03-01 based, moved to 0001-01-01
}

int64_t ToLocalSeconds(const LocalDateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime FromLocalSeconds(int64_t s) {
    int64_t days = FloorDiv(s, 86400);
    int64_t rem = s - days * 86400;
    // civil_from_days on the 0000-03-01 based count.
    const int64_t z = days + 306;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing, so the last day of a leap year
    // does not spill into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    LocalDateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

int DayOfYear(const LocalDateTime& t) {
    return static_cast<int>(DaysFromCivil(t.year, t.month, t.day) - DaysFromCivil(t.year, 1, 1)) + 1;
}
