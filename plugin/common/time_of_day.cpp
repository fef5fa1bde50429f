// The time of day at a place.
#include "common/time_of_day.h"

TimeOfDay LocalTimeOfDay(int64_t utcSeconds, int32_t offsetSeconds) {
    constexpr int64_t kSecondsPerDay = 86400;
    // The remainder of a negative time is negative in C++: shifted into the day.
    int64_t second = (utcSeconds + offsetSeconds) % kSecondsPerDay;
    if (second < 0) second += kSecondsPerDay;
    return {static_cast<int32_t>(second / 3600), static_cast<int32_t>(second / 60 % 60),
            static_cast<int32_t>(second % 60)};
}
