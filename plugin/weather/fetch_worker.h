// One fetch of the current weather, on a thread of its own.
#pragma once

#include <cstdint>
#include <string>

#include "common/weather_names.h"
#include "weather/reply_decision.h"

class DownloadGuard;
struct WeatherSettingsRecord;

// What a worker is handed as it starts, and all it reads of the settings:
// its own copy, which no later load can change under it.
struct FetchOrder {
    std::string url;
    bool logUrlAndResponse = false;
    bool logWhenGetSetWeather = false;
};

// The order every fetch for these settings gets.
FetchOrder FetchOrderFor(const WeatherSettingsRecord& settings);

// The name the fetches stored last: the sentinel kWeatherError until one
// has mapped a reply. Read by the controller once per polling pass; one
// atomic load of a reference. Any thread.
WeatherName LatestWeather();
// What a fetch does once it has mapped a reply: name becomes LatestWeather.
// One atomic store of a reference. Any thread.
void StoreLatestWeather(WeatherName name);

// The place's offset from UTC in seconds that the fetches stored last, with
// the weather: kUtcOffsetUnknown until a weather reply carried one, and
// again after a weather reply that carried none. One atomic load. Any thread.
int32_t LatestUtcOffset();
// What a fetch stores with a weather reply's weather: its offset, or
// kUtcOffsetUnknown. One atomic store. Any thread.
void StoreLatestUtcOffset(int32_t seconds);

// Whether this run's first reply, which logs the request URL, is still to come.
bool UrlLogPending();

// The workers' shared records as a fresh load has them: no weather fetched,
// no offset known, the URL line to come, no failed download behind. No
// worker may be running.
void ResetFetchWorker();

// Downloads the order's request, and
// either stores the mapped weather type (StoreLatestWeather) or logs and
// posts what the service refused or what could not be read in its reply. A
// failed download (one given up through guard too) is logged with why, once
// a run of failures: the first after a download that worked, or of the run,
// writes the line, the rest nothing; nothing is posted, and the next
// scheduled fetch is the retry. Runs on a worker thread, which the schedule
// holds the module loaded around; nothing escapes it.
void FetchWorker(const FetchOrder& order, DownloadGuard* guard = nullptr);
