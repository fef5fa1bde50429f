// The controller: toggle chord, applying the fetched weather, status text,
// and the one place where exceptions on the script's fiber are caught (the
// fetch workers catch their own).
#include "control/controller.h"

#include <exception>

#include "common/join_strings.h"
#include "common/messages.h"
#include "control/feed_notification.h"
#include "control/fetch_schedule.h"
#include "control/place_clock.h"
#include "control/status_text.h"
#include "control/wind_and_rain.h"
#include "host/native_hashes.h"
#include "host/natives.h"
#include "log/checkpoint.h"
#include "log/log.h"
#include "script_hook.h"
#include "settings/settings.h"
#include "weather/fetch_worker.h"
#include "weather/fetched_weather.h"
#include "win_api.h"

namespace {

// The player's settings, read once as the controller starts.
WeatherSettingsRecord settings;
// The record the fetches published, as the controller took it last, and
// its generation. An odd generation, which no record has, makes the next
// pass look again: a rain level waits for a change of weather to complete.
FetchedWeather latest;
uint32_t takenGeneration = 0;
// The name the controller applied last; the sentinel until the first apply.
WeatherName AppliedWeather = kWeatherError;
// The weather the pass holds the game to, putting it back when the game
// heads elsewhere: the one applied, or the sentinel while the latest fetch
// brought no weather of the table.
WeatherName heldWeather = kWeatherError;
// Set while the press key is down and its release is awaited.
bool toggleLatch = false;
// The tick of the last look at the keys, which happens every kPollIntervalMs.
uint32_t lastPollTick = 0;
// Whether Skyloom is on, the one record of it: ENABLED_ON_STARTUP once the
// settings are read, then as the chord switches it.
bool enabled = false;

bool KeyDown(int32_t virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// The chord fires when the press key is released while the hold key is held
// (or at once with no hold key). The hold key is looked at only then.
void PollToggleChord(uint32_t now) {
    if (KeyDown(settings.pressKey)) {
        toggleLatch = true;
        return;
    }
    if (!toggleLatch) return;
    toggleLatch = false;
    if (settings.holdKey != -1 && !KeyDown(settings.holdKey)) return;
    enabled = !enabled;
    if (enabled) {
        // Switched on again: the next pass sets the rain that switching off handed back.
        takenGeneration |= 1;
    } else {
        ReleaseClock();
        HandBackRain(settings.logWhenGetSetWeather);
    }
    RequestFetchNow(now);
    SetStatusText(enabled ? message::kStatusEnabled : message::kStatusDisabled);
}

void SetWeather(uint32_t now, WeatherName name) {
    CHECKPOINT(record::kApplyDecided);
    AppliedWeather = name;
    heldWeather = name;
    native::Call(native::kClearPersistentWeather);
    native::Call(native::kClearOverrideWeather);
    CHECKPOINT(record::kWeatherCleared);
    CHECKPOINT_PLAYER_AND_SCREEN();
    // A transition ends where the at-once change would: the weather kept.
    if (settings.transitionSeconds > 0)
        native::Call(native::kSetWeatherOverTimePersist, name, static_cast<float>(settings.transitionSeconds));
    else
        native::Call(native::kSetPersistentWeather, name);
    CHECKPOINT(record::kWeatherSet);
    // Built only for a reader: a quiet apply costs the game's thread no allocation.
    if (settings.logWhenGetSetWeather || settings.notifyWhenSetWeather) {
        auto text = JoinStrings(message::kSetWeather, name);
        if (settings.logWhenGetSetWeather) LogLine(text.get());
        if (settings.notifyWhenSetWeather) ShowFeedNotification(text.get(), false);
    }
    // Without FOLLOW_WIND_AND_RAIN the record measures nothing: nothing to look at.
    if (!settings.followWindAndRain) return;
    const uint32_t transitionMs = static_cast<uint32_t>(settings.transitionSeconds) * 1000u;
    if (SetWindAndRain(latest.measured, now, transitionMs, settings.logWhenGetSetWeather)) takenGeneration |= 1;
}

// A new record, or a rain level waiting: takes the record, and sets a new
// weather, or, with the weather as it was, what the record changes. True
// when it set a weather. Apart, so that the idle pass, which only compares
// the generation, saves nothing for it.
[[gnu::noinline]] bool LookAgain(uint32_t now) {
    // While a worker publishes, the record taken last serves, and the
    // generation, odd or newer, brings the next pass back here.
    uint32_t generation = 0;
    if (TakeFetched(&latest, &generation)) {
        takenGeneration = generation;
        TakePlaceOffset(latest.utcOffset);
    }
    if (latest.weather == kWeatherError) {
        heldWeather = kWeatherError;
        return false;
    }
    if (latest.weather != AppliedWeather) {
        SetWeather(now, latest.weather);
        return true;
    }
    heldWeather = AppliedWeather;
    if (settings.followWindAndRain && SetChangedWindAndRain(latest.measured, now, settings.logWhenGetSetWeather))
        takenGeneration |= 1;
    return false;
}

void ApplyLatestWeather(uint32_t now) {
    if (FetchedGeneration() != takenGeneration && LookAgain(now)) return;
    if (heldWeather == kWeatherError) return;
    if (native::Call(native::kIsNextWeatherType, heldWeather) != 0) return;
    // The game heads elsewhere: the weather is put back.
    SetWeather(now, heldWeather);
}

}  // namespace

void ResetController() {
    settings = {};
    latest = {};
    takenGeneration = 0;
    AppliedWeather = kWeatherError;
    heldWeather = kWeatherError;
    toggleLatch = false;
    lastPollTick = 0;
    enabled = false;
}

void ControllerLoop() {
    try {
        LoadSettings(settings);
        enabled = settings.enabledOnStartup;
        SetFetchOrder(FetchOrderFor(settings));
        lastPollTick = 0;
        for (;;) {
            uint32_t now = GetTickCount();
            // The difference, not now < last + 5, keeps the throttle working
            // when the 32-bit tick wraps.
            bool polling = now - lastPollTick >= kPollIntervalMs;
            if (polling) {
                lastPollTick = now;
                PollToggleChord(now);
            }
            // A late fetch is given up whether enabled or not: switching off
            // leaves no worker held for longer.
            GiveUpLateFetches(now);
            // A throttled pass still starts a due fetch; a disabled one does neither.
            if (enabled) {
                if (polling) {
                    ApplyLatestWeather(now);
                    if (settings.syncClock) RunClockCheck(now);
                }
                RunFetchCheck(now);
            }
            DeliverQueuedNotifications();
            DrawStatusText();
            scriptWait(0);
        }
    } catch (const std::exception& error) {
        // The game gets its clock and its rain back before anything else can fail.
        ReleaseClock();
        HandBackRain(settings.logWhenGetSetWeather);
        LogLine(error.what());
        ShowFeedNotification(error.what(), true);
    } catch (...) {
        ReleaseClock();
        HandBackRain(settings.logWhenGetSetWeather);
        LogLine(message::kUnknownError);
        ShowFeedNotification(message::kUnknownError, false);
    }
}
