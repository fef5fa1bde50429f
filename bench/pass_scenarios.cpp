// The pass kinds of pass_scenarios.h in the stand-in script hook.
#include "pass_scenarios.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "control/fetch_schedule.h"
#include "host/plugin_records.h"
#include "host/script_main.h"
#include "host_api.h"
#include "os_control.h"
#include "settings_file.h"
#include "weather/fetched_weather.h"

namespace {

constexpr int kW = 0x57;
// A calendar at a minute's start (2026-06-21 12:00:00 UTC), for the place's
// clock: set with the clock, it turns a minute later.
constexpr int64_t kMinuteStart = 1782043200;

void WriteSettings(const PassKindFacts& facts) {
    SettingsFile file;
    file.enabled = facts.startsEnabled ? "1" : "0";
    // No hold key, so the chord is the W key alone.
    file.holdKey = "-1";
    file.pressKey = "0x57";
    file.logWhenGetSetWeather = facts.logsAndNotifies ? "1" : "0";
    file.notifyWhenSetWeather = facts.logsAndNotifies ? "1" : "0";
    file.transitionSeconds = facts.overTimeAndClock ? "30" : "0";
    file.syncClock = facts.overTimeAndClock ? "1" : "0";
    file.followWindAndRain = facts.windAndRain ? "1" : "0";
    file.snowOnGround = facts.windAndRain ? "1" : "0";
    file.pauseInMissions = facts.pauseInMissions ? "1" : "0";
    std::ofstream("Skyloom.xml", std::ios::trunc) << file.Text();
}

// What a fetch brings: the weather, the place's offset, and with the wind
// and the rain followed, what was measured (rain at 3 mm an hour).
void PublishWeather(WeatherName weather, bool windAndRain) {
    FetchedWeather fetched;
    fetched.weather = weather;
    fetched.utcOffset = 7200;
    if (windAndRain) fetched.measured = {3.4f, 80.0f, weather == kWeatherRain ? 0.35f : kWeathersOwnRain};
    PublishFetched(fetched);
}

// The fetches the scenarios start meet a closed port and end at once.
void WaitForWorkers() {
    if (!SkyloomOsWaitForThreads(10000)) BenchFailure("a fetch worker did not end");
}

}  // namespace

void BenchFailure(const std::string& message) {
    std::fprintf(stderr, "skyloom-bench: %s\n", message.c_str());
    std::exit(1);
}

bool ParsePassKind(const std::string& name, PassKind* kind) {
    for (const PassKindFacts& facts : kPassKinds)
        if (name == facts.name) {
            *kind = facts.kind;
            return true;
        }
    return false;
}

PassScenario::PassScenario(PassKind kind) : kind_(kind) {
    hook::ResetRecords();
    hook::ResetWorld();
    SkyloomOsReleaseAllKeys();
    SkyloomOsSetTick(tick_);
    if (kind_ == PassKind::kEmptyScript) {
        script_ = hook::RegisterScript([] {
            for (;;) scriptWait(0);
        });
        FrameAfter(kPollIntervalMs);
        return;
    }
    WriteSettings(Facts(kind_));
    // As a fresh load of the library has it.
    ResetPluginRecords();
    script_ = hook::RegisterScript(ScriptMain);
    PublishWeather(kWeatherRain, Facts(kind_).windAndRain);
    SkyloomOsSetCalendar(kMinuteStart);
    FrameAfter(kPollIntervalMs);  // loads the settings, applies RAIN, starts a fetch when enabled, takes the clock
    if (kind_ == PassKind::kStatusText) Chord();
    WaitForWorkers();
    FrameAfter(kPollIntervalMs);
    // What one pass of the kind does, seen from the game.
    hook::TakeCalls();
    Pass();
    Check(hook::TakeCalls().size() == Facts(kind_).natives, "the natives of one pass");
    Check(hook::Errors().empty() && hook::Violations().empty(), "no script hook error");
    passesSinceUpkeep_ = 0;
}

PassScenario::~PassScenario() {
    scriptUnregister(script_);
    WaitForWorkers();
    hook::ResetRecords();
}

void PassScenario::FrameAfter(uint32_t advanceMs) {
    tick_ += advanceMs;
    SkyloomOsSetTick(tick_);
    hook::RunFrame();
}

void PassScenario::Chord() {
    SkyloomOsSetKey(kW, true);
    FrameAfter(kPollIntervalMs);
    SkyloomOsSetKey(kW, false);
    FrameAfter(kPollIntervalMs);
}

void PassScenario::Check(bool condition, const char* what) const {
    if (!condition) BenchFailure(std::string("the ") + PassKindName(kind_) + " pass is not what it should be: " + what);
}

void PassScenario::Pass() {
    ++passesSinceUpkeep_;
    switch (kind_) {
        case PassKind::kThrottled:
            FrameAfter(0);
            break;
        case PassKind::kApplyQuiet:
        case PassKind::kApplyLogged:
        case PassKind::kApplyOverTime:
        case PassKind::kApplyWindAndRain:
            // A worker's part, outside the pass: not counted as the plug-in's pass.
            CALLGRIND_TOGGLE_COLLECT;
            PublishWeather(++applied_ % 2 ? kWeatherClouds : kWeatherRain, Facts(kind_).windAndRain);
            CALLGRIND_TOGGLE_COLLECT;
            FrameAfter(kPollIntervalMs);
            break;
        default:
            FrameAfter(kPollIntervalMs);
            break;
    }
}

void PassScenario::Upkeep() {
    passesSinceUpkeep_ = 0;
    // The recorded calls would otherwise grow without end.
    hook::ResetRecords();
    if (kind_ == PassKind::kStatusText) {
        // Off and on again: the status text shows for another kStatusTextMs.
        SwitchOffAndOn();
        WaitForWorkers();
        FrameAfter(kPollIntervalMs);
    } else if (Facts(kind_).overTimeAndClock ||
               tick_ - LastFetchStart() + 2 * kPassesBetweenUpkeep * kPollIntervalMs >= kFetchPeriodMs) {
        // Let the fetch that would fall due before the next upkeep (or
        // nearly) start and end here rather than in a measured pass. With
        // the place's clock, the clock is set here too, at a minute's start,
        // so that its minute turns a minute later, past the next upkeep.
        SkyloomOsSetCalendar(kMinuteStart);
        FrameAfter(kFetchPeriodMs);
        WaitForWorkers();
        FrameAfter(kPollIntervalMs);
    }
    hook::ResetRecords();
}
