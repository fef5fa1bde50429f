// One fetch of the current weather, on a thread of its own.
#pragma once

#include <atomic>

#include "win_api.h"

// True until the first worker of this run logs the request URL.
extern std::atomic<bool> UrlLogPending;

// The workers' shared record as a fresh load has it. No worker may be running.
void ResetFetchWorker();

// Builds the request URL from WeatherSettings, downloads the reply, and
// either stores the mapped weather type into LatestWeather or logs and posts
// what the service refused or what could not be read in its reply. A failed
// download is reported to nobody: the next scheduled fetch is the retry.
// It has a thread procedure's shape, but the thread's procedure is the
// schedule's wrapper, which holds the module loaded around this call. The
// argument is ignored; returns 0 on every path.
unsigned __stdcall FetchWorker(void* argument);
