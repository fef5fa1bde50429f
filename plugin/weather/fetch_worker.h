// One fetch of the current weather, on a thread of its own.
#pragma once

#include <cstdint>
#include <string>

class DownloadGuard;
struct WeatherSettingsRecord;

// What a worker is handed as it starts, and all it reads of the settings:
// its own copy, which no later load can change under it.
struct FetchOrder {
    std::string url;
    bool logUrlAndResponse = false;
    bool logWhenGetSetWeather = false;
    // What the record brings besides the weather (FetchedFrom).
    bool followWindAndRain = false;
    bool snowOnGround = false;
};

// The order every fetch for these settings gets.
FetchOrder FetchOrderFor(const WeatherSettingsRecord& settings);

// Whether this run's first reply, which logs the request URL, is still to come.
bool UrlLogPending();

// The workers' shared records as a fresh load has them: nothing fetched
// (ResetFetched), the URL line to come, no failed download behind. No
// worker may be running.
void ResetFetchWorker();

// Downloads the order's request, and
// either publishes what the reply brings (PublishFetched) or logs and
// posts what the service refused or what could not be read in its reply. A
// failed download (one given up through guard too) is logged with why, once
// a run of failures: the first after a download that worked, or of the run,
// writes the line, the rest nothing; nothing is posted, and the next
// scheduled fetch is the retry. Runs on a worker thread, which the schedule
// holds the module loaded around; nothing escapes it.
void FetchWorker(const FetchOrder& order, DownloadGuard* guard = nullptr);
