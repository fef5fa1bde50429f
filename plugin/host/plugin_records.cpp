// The plug-in's global records, each reset where it lives.
#include "host/plugin_records.h"

#include "control/controller.h"
#include "control/feed_notification.h"
#include "control/fetch_schedule.h"
#include "control/place_clock.h"
#include "control/stand_aside.h"
#include "control/status_text.h"
#include "control/wind_and_rain.h"
#include "host/script_thread.h"
#include "log/log.h"
#include "weather/fetch_worker.h"

void ResetPluginRecords() {
    ResetStatusText();
    ResetController();
    ResetPlaceClock();
    ResetWindAndRain();
    ClearPutBacks();
    ResetFetchSchedule();
    // After ResetLog, the next LogLine writes the run separator again, as on a fresh load.
    ResetLog();
    ResetFetchWorker();
    DropQueuedNotifications();
    // After this, OnScriptThread is false on every thread, because no running thread has the
    // default id.
    ForgetScriptThread();
}
