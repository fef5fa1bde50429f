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
#include "host/native_hashes.h"
#include "host/natives.h"
#include "log/checkpoint.h"
#include "log/log.h"
#include "script_hook.h"
#include "settings/settings.h"
#include "weather/fetch_worker.h"
#include "win_api.h"

namespace {

// The player's settings, read once as the controller starts.
WeatherSettingsRecord settings;
// The name the controller applied last; the sentinel until the first apply.
WeatherName AppliedWeather = kWeatherError;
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
    if (!enabled) ReleaseClock();
    RequestFetchNow(now);
    SetStatusText(enabled ? message::kStatusEnabled : message::kStatusDisabled);
}

void ApplyLatestWeather() {
    // One reading serves the whole step, whatever a worker stores meanwhile.
    WeatherName name = LatestWeather();
    if (name == kWeatherError) return;
    if (name == AppliedWeather && native::Call(native::kIsNextWeatherType, name) != 0) return;
    CHECKPOINT(record::kApplyDecided);
    AppliedWeather = name;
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
    if (!settings.logWhenGetSetWeather && !settings.notifyWhenSetWeather) return;
    auto text = JoinStrings(message::kSetWeather, name);
    if (settings.logWhenGetSetWeather) LogLine(text.get());
    if (settings.notifyWhenSetWeather) ShowFeedNotification(text.get(), false);
}

}  // namespace

void ResetController() {
    settings = {};
    AppliedWeather = kWeatherError;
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
                    ApplyLatestWeather();
                    if (settings.syncClock) RunClockCheck(now);
                }
                RunFetchCheck(now);
            }
            DeliverQueuedNotifications();
            DrawStatusText();
            scriptWait(0);
        }
    } catch (const std::exception& error) {
        // The game gets its clock back before anything else can fail.
        ReleaseClock();
        LogLine(error.what());
        ShowFeedNotification(error.what(), true);
    } catch (...) {
        ReleaseClock();
        LogLine(message::kUnknownError);
        ShowFeedNotification(message::kUnknownError, false);
    }
}
