// The fetch worker on any reply: the input is the body the scripted WinInet
// delivers, in two reads. Whatever the body, the worker ends normally,
// closes both handles, publishes a known name and nothing of what was
// measured that the game cannot take, and reports every reply that is not
// weather data once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/weather_names.h"
#include "control/feed_notification.h"
#include "fake_wininet.h"
#include "host_api.h"
#include "settings/settings.h"
#include "weather/fetch_worker.h"
#include "weather/fetched_weather.h"
#include "weather/request_url.h"

namespace {

std::filesystem::path workDirectory;

bool IsKnownName(WeatherName name) {
    for (WeatherName known : kWeatherNames)
        if (name == known) return true;
    return name == kWeatherError;
}

FetchOrder order;

void RemoveWorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(workDirectory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The worker logs every reply; the log goes nowhere, so millions of
    // inputs neither fill the disk nor slow down on a growing file.
    char pattern[] = "/tmp/skyloom-reply-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    workDirectory = pattern;
    std::filesystem::current_path(workDirectory);
    std::filesystem::create_symlink("/dev/null", workDirectory / "Skyloom.log");
    std::atexit(RemoveWorkDirectory);

    order.url = WeatherRequestUrl(PlaceOf("London"), "0123456789abcdef0123456789abcdef").get();
    order.logUrlAndResponse = true;
    order.logWhenGetSetWeather = true;
    // The reading of what was measured, and snow on the ground, too.
    order.followWindAndRain = true;
    order.snowOnGround = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    fake_wininet::SetBody(body, size / 2 + 1);
    hook::ResetRecords();
    PublishFetched({kWeatherError, kUtcOffsetUnknown, {}});

    FetchWorker(order);
    // The posts were queued, as from any worker thread; bring them to the game.
    DeliverQueuedNotifications();

    if (fake_wininet::Recorded().openHandles != 0) std::abort();
    const FetchedWeather fetched = LatestFetched();
    if (!IsKnownName(fetched.weather)) std::abort();
    // What was measured is what the game takes, or nothing.
    const Measured& measured = fetched.measured;
    if (measured.windSpeed != kNotMeasured && !(measured.windSpeed >= 0 && measured.windSpeed <= kMostWindSpeed))
        std::abort();
    if (measured.windFromDegrees != kNotMeasured && !(measured.windFromDegrees >= 0 && measured.windFromDegrees <= 360))
        std::abort();
    const float level = measured.rainLevel;
    if (level != kWeathersOwnRain && level != 0.2f && level != 0.35f && level != 0.5f && level != 1.0f) std::abort();
    const size_t posts = hook::Feed().size();
    if (size > 2000) {
        // Refused by the download: written to the log, never posted.
        if (posts != 0 || LatestFetched().weather != kWeatherError) std::abort();
    } else if (std::strstr(body.c_str(), "<current>") == nullptr) {
        if (posts != 1 || LatestFetched().weather != kWeatherError) std::abort();
    } else if (posts > 1) {
        std::abort();
    }
    return 0;
}
