#pragma once
// The device's local calendar time as the save data counts it: whole seconds since 0001-01-01 00:00:00
// of the local clock (the 100-ns tick count divided by ten million, rounded toward zero).
#include <cstdint>
#include <optional>

// A local date and time, broken down.
struct LocalDateTime {
    int year = 1;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kSecondsTo1970 = 62135596800;

// Now, in local seconds.
int64_t LocalSecondsNow();
// Now, broken down in local time.
LocalDateTime LocalNow();
// Pins "now" for tests (a local second count); nullopt returns to the real clock.
void SetLocalNowForTests(std::optional<int64_t> localSeconds);

// Days since 0001-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int year, int month, int day);
// Local seconds of a broken-down time, and back.
int64_t ToLocalSeconds(const LocalDateTime& t);
LocalDateTime FromLocalSeconds(int64_t localSeconds);
// Day of the year, 1..366.
int DayOfYear(const LocalDateTime& t);
