// The one record the fetches publish: a sequence lock, so that the
// script's fiber never waits on a worker and never sees half a record.
#include "weather/fetched_weather.h"

#include <mutex>
#include <thread>

#include "weather/condition_codes.h"

namespace fetched_detail {
// Odd while a worker writes the fields below.
std::atomic<uint32_t> generation{0};
}  // namespace fetched_detail

namespace {

using fetched_detail::generation;

// Workers publish one at a time.
std::mutex publishing;
// The fields of the record, each atomic so that a reader that races a
// writer reads whole values, which it then throws away.
std::atomic<WeatherName> weather{kWeatherError};
std::atomic<int32_t> utcOffset{kUtcOffsetUnknown};
std::atomic<float> windSpeed{kNotMeasured};
std::atomic<float> windFromDegrees{kNotMeasured};
std::atomic<float> rainLevel{kWeathersOwnRain};

void Write(const FetchedWeather& fetched) {
    weather.store(fetched.weather, std::memory_order_relaxed);
    utcOffset.store(fetched.utcOffset, std::memory_order_relaxed);
    windSpeed.store(fetched.measured.windSpeed, std::memory_order_relaxed);
    windFromDegrees.store(fetched.measured.windFromDegrees, std::memory_order_relaxed);
    rainLevel.store(fetched.measured.rainLevel, std::memory_order_relaxed);
}

}  // namespace

FetchedWeather FetchedFrom(const ReplyDecision& decision, bool followWindAndRain, bool snowOnGround) {
    FetchedWeather fetched;
    fetched.weather = snowOnGround ? WithSnowOnGround(decision.weather) : decision.weather;
    fetched.utcOffset = decision.utcOffset;
    if (followWindAndRain) fetched.measured = decision.measured;
    return fetched;
}

void PublishFetched(const FetchedWeather& fetched) {
    std::lock_guard<std::mutex> lock(publishing);
    const uint32_t before = generation.load(std::memory_order_relaxed);
    generation.store(before + 1, std::memory_order_relaxed);
    // The odd number is seen before any field changes.
    std::atomic_thread_fence(std::memory_order_release);
    Write(fetched);
    generation.store(before + 2, std::memory_order_release);
}

bool TakeFetched(FetchedWeather* into, uint32_t* taken) {
    const uint32_t before = generation.load(std::memory_order_acquire);
    if ((before & 1) != 0) return false;
    FetchedWeather read;
    read.weather = weather.load(std::memory_order_relaxed);
    read.utcOffset = utcOffset.load(std::memory_order_relaxed);
    read.measured.windSpeed = windSpeed.load(std::memory_order_relaxed);
    read.measured.windFromDegrees = windFromDegrees.load(std::memory_order_relaxed);
    read.measured.rainLevel = rainLevel.load(std::memory_order_relaxed);
    // The fields are read before the generation is looked at again.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (generation.load(std::memory_order_relaxed) != before) return false;
    *into = read;
    *taken = before;
    return true;
}

FetchedWeather LatestFetched() {
    FetchedWeather latest;
    uint32_t taken = 0;
    while (!TakeFetched(&latest, &taken)) std::this_thread::yield();
    return latest;
}

void ResetFetched() {
    std::lock_guard<std::mutex> lock(publishing);
    generation.store(0, std::memory_order_relaxed);
    Write(FetchedWeather{});
}
