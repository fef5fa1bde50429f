// The controller: toggle chord, applying the fetched weather, status text,
// and the one place where exceptions on the script's fiber are caught (the
// fetch workers catch their own).
#include "control/controller.h"

#include <cstdint>
#include <exception>

#include "common/join_strings.h"
#include "common/messages.h"
#include "control/feed_notification.h"
#include "control/fetch_schedule.h"
#include "control/place_clock.h"
#include "control/stand_aside.h"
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
// Skyloom stands aside while another script keeps setting the weather,
// until the chord switches it off and on or a fetch brings another weather.
bool besideRival = false;
// The last read of the game's mission flag said TRUE: Skyloom leaves the
// weather and the clock to the mission until a read says FALSE.
bool inMission = false;
// The tick of the last read of the flag, and how long until the next: a
// second with PAUSE_IN_MISSIONS 1; without it the longest the tick allows,
// and the read does nothing, so that the pass's test is one comparison
// either way.
uint32_t lastMissionRead = 0;
constexpr uint32_t kMissionReadMs = 1000;
uint32_t missionReadInterval = UINT32_MAX;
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
        // Switched on again: the next pass takes the latest record and sets
        // it, weather, wind and rain, as what was set was forgotten.
        takenGeneration |= 1;
    } else {
        ReleaseClock();
        LetGoOfWindAndRain(settings.logWhenGetSetWeather);
        AppliedWeather = kWeatherError;
        heldWeather = kWeatherError;
        besideRival = false;
        ClearPutBacks();
    }
    RequestFetchNow(now);
    SetStatusText(enabled ? message::kStatusEnabled : message::kStatusDisabled);
}

// Lets go of what Skyloom set, for another that sets the weather: the drift
// check stops, the rain goes back to the weather, and what was set is
// forgotten, so that taking back sets the weather, the wind and the rain.
void LetGo() {
    heldWeather = kWeatherError;
    LetGoOfWindAndRain(settings.logWhenGetSetWeather);
    ClearPutBacks();
}

// Reads the game's mission flag; a mission's start lets go of the weather
// and gives the clock back at once, its end takes both again in this pass.
// True while a mission runs.
[[gnu::noinline]] bool ReadMissionFlag(uint32_t now) {
    lastMissionRead = now;
    if (!settings.pauseInMissions) return false;
    const bool flag = native::Call(native::kGetMissionFlag) != 0;
    if (flag == inMission) return flag;
    inMission = flag;
    if (flag) {
        // A clock Skyloom holds goes back now; one the mission pauses later stays paused.
        ReleaseClock();
        TakePlaceOffset(kUtcOffsetUnknown);
        LetGo();
        AppliedWeather = kWeatherError;
        if (settings.logWhenGetSetWeather) LogLine(message::kMissionStarted);
    } else {
        // The latest record is taken and set, and the clock with it.
        takenGeneration |= 1;
        if (settings.logWhenGetSetWeather) LogLine(message::kMissionEnded);
    }
    return flag;
}

// Sets name as the game's weather, unless a mission has just started. True
// when it did.
bool SetWeather(uint32_t now, WeatherName name) {
    // A mission that started since the last read keeps the weather it sets.
    if (settings.pauseInMissions && !inMission && ReadMissionFlag(now)) return false;
    CHECKPOINT(record::kApplyDecided);
    AppliedWeather = name;
    heldWeather = name;
    besideRival = false;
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
    if (!settings.followWindAndRain) return true;
    const uint32_t transitionMs = static_cast<uint32_t>(settings.transitionSeconds) * 1000u;
    if (SetWindAndRain(latest.measured, now, transitionMs, settings.logWhenGetSetWeather)) takenGeneration |= 1;
    return true;
}

// A new record, or something waiting (a rain level, the end of a mission):
// takes the record, and sets a new weather, or, with the weather as it was,
// what the record changes. True when it set a weather. Apart, so that the
// idle pass, which only compares the generation, saves nothing for it.
[[gnu::noinline]] bool LookAgain(uint32_t now) {
    // While a worker publishes, the record taken last serves, and the
    // generation, odd or newer, brings the next pass back here.
    uint32_t generation = 0;
    if (TakeFetched(&latest, &generation)) takenGeneration = generation;
    // A mission keeps the weather and the clock: the record waits for its end.
    if (inMission) return false;
    TakePlaceOffset(latest.utcOffset);
    if (latest.weather == kWeatherError) {
        heldWeather = kWeatherError;
        return false;
    }
    // Another weather is set, and takes the weather back from a rival.
    if (latest.weather != AppliedWeather) return SetWeather(now, latest.weather);
    if (besideRival) return false;
    heldWeather = AppliedWeather;
    if (settings.followWindAndRain && SetChangedWindAndRain(latest.measured, now, settings.logWhenGetSetWeather))
        takenGeneration |= 1;
    return false;
}

// The game heads elsewhere: the weather is put back. The third put-back
// within a minute says another script sets the weather, and Skyloom leaves
// it the weather, saying so once.
[[gnu::noinline]] void PutBack(uint32_t now) {
    if (!SetWeather(now, heldWeather)) return;
    if (!ThirdPutBackWithinAMinute(now)) return;
    LetGo();
    besideRival = true;
    LogLine(message::kRivalStandsAside);
    ShowFeedNotification(message::kRivalStandsAside, true);
}

void ApplyLatestWeather(uint32_t now) {
    if (FetchedGeneration() != takenGeneration && LookAgain(now)) return;
    if (heldWeather == kWeatherError) return;
    if (native::Call(native::kIsNextWeatherType, heldWeather) != 0) return;
    PutBack(now);
}

}  // namespace

void ResetController() {
    settings = {};
    latest = {};
    takenGeneration = 0;
    AppliedWeather = kWeatherError;
    heldWeather = kWeatherError;
    besideRival = false;
    inMission = false;
    lastMissionRead = 0;
    missionReadInterval = UINT32_MAX;
    toggleLatch = false;
    lastPollTick = 0;
    enabled = false;
}

void ControllerLoop() {
    try {
        LoadSettings(settings);
        enabled = settings.enabledOnStartup;
        SetFetchOrder(FetchOrderFor(settings));
        if (settings.pauseInMissions) missionReadInterval = kMissionReadMs;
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
                    // The difference, not now < last + interval, keeps the reads going across the tick's wrap.
                    if (now - lastMissionRead >= missionReadInterval) ReadMissionFlag(now);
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
        LetGoOfWindAndRain(settings.logWhenGetSetWeather);
        LogLine(error.what());
        ShowFeedNotification(error.what(), true);
    } catch (...) {
        ReleaseClock();
        LetGoOfWindAndRain(settings.logWhenGetSetWeather);
        LogLine(message::kUnknownError);
        ShowFeedNotification(message::kUnknownError, false);
    }
}
