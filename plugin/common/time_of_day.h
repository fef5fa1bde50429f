// The time of day at a place, from the calendar and the place's offset from
// UTC: the plug-in sets the game's clock to it, and skyloom-check shows it.
#pragma once

#include <cstdint>

struct TimeOfDay {
    int32_t hour, minute, second;
};

// The local time of day at utcSeconds (since 1970) at offsetSeconds from
// UTC, on either side of UTC's midnight.
TimeOfDay LocalTimeOfDay(int64_t utcSeconds, int32_t offsetSeconds);
