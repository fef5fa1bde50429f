// Every global record of the plug-in put back as a fresh load has it, for
// tests that link the plug-in's code into their own process: fixtures call
// ResetPluginRecords first in SetUp, then set what their test needs. Each
// record's reset lives beside the record; this only calls them all. Any
// fetch worker a test started must have ended first.
#pragma once

#include "common/weather_names.h"
#include "control/controller.h"
#include "control/feed_notification.h"
#include "control/fetch_schedule.h"
#include "control/place_clock.h"
#include "control/status_text.h"
#include "host/script_thread.h"
#include "log/log.h"
#include "settings/settings.h"
#include "weather/fetch_worker.h"

inline void ResetPluginRecords() {
    ResetSettings();
    ResetStatusText();
    ResetController();
    ResetPlaceClock();
    ResetFetchSchedule();
    ResetLog();
    ResetFetchWorker();
    DropQueuedNotifications();
    ForgetScriptThread();
}
