// What the fetches bring the controller: one record, the weather with the
// place's clock and what was measured, published whole by whichever worker
// ends last and taken whole by the script's fiber.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/weather_names.h"
#include "weather/reply_decision.h"

struct FetchedWeather {
    // kWeatherError until a fetch maps a reply, and after a code the table lacks.
    WeatherName weather = kWeatherError;
    int32_t utcOffset = kUtcOffsetUnknown;
    // Each part kNotMeasured or kWeathersOwnRain where the reply had nothing
    // usable, or Skyloom does not follow the wind and rain.
    Measured measured;

    friend bool operator==(const FetchedWeather&, const FetchedWeather&) = default;
};

// What a fetch brings for a weather reply: its weather, as XMAS where snow
// is to lie on the ground, its offset, and what was measured when Skyloom
// follows it. The worker publishes it; skyloom-check shows it.
FetchedWeather FetchedFrom(const ReplyDecision& decision, bool followWindAndRain, bool snowOnGround);

// Makes fetched the latest record, whole. Writers take turns; the record's
// generation is stored last. Any thread but the script's fiber, which never
// waits on a worker.
void PublishFetched(const FetchedWeather& fetched);

namespace fetched_detail {
extern std::atomic<uint32_t> generation;
}

// The latest record's generation: 0 before the first, and another even
// number with each record. One atomic load: the controller's pass compares
// it with the one it took last. Any thread.
inline uint32_t FetchedGeneration() { return fetched_detail::generation.load(std::memory_order_acquire); }

// Copies the latest record into *into and its generation into *taken, or,
// while a worker publishes, returns false and copies nothing, so that the
// caller looks again on its next pass rather than waiting. Any thread.
bool TakeFetched(FetchedWeather* into, uint32_t* taken);

// The latest record, waiting out a publish under way: for tests and tools.
FetchedWeather LatestFetched();

// As a fresh load has it: nothing published. No worker may be running.
void ResetFetched();
