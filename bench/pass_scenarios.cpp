// The pass kinds of pass_scenarios.h in the stand-in script hook.
#include "pass_scenarios.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host_api.h"
#include "os_control.h"

namespace {

constexpr int kW = 0x57;

const char* const kNames[] = {"empty script", "idle",         "disabled",     "throttled",
                              "status text",  "apply, quiet", "apply, logged"};

void WriteSettings(bool enabled, bool logAndNotify) {
    // No hold key, so the chord is the W key alone.
    std::ofstream("Skyloom.xml", std::ios::trunc)
        << "<SETTINGS><ENABLED_ON_STARTUP>" << enabled
        << "</ENABLED_ON_STARTUP><HOLD_KEY>-1</HOLD_KEY><PRESS_KEY>0x57</PRESS_KEY>"
           "<LOCATION>London</LOCATION><LOG_WHEN_GET_SET_WEATHER>"
        << logAndNotify << "</LOG_WHEN_GET_SET_WEATHER><LOG_URL_AND_RESPONSE>0</LOG_URL_AND_RESPONSE>"
        << "<NOTIFY_WHEN_SET_WEATHER>" << logAndNotify << "</NOTIFY_WHEN_SET_WEATHER><API_KEY></API_KEY></SETTINGS>";
}

void StoreLatestWeather(const char* constantName) {
    auto* latest = static_cast<std::atomic<const char*>*>(hook::PluginSymbol("LatestWeather"));
    auto* name = static_cast<const char*>(hook::PluginSymbol(constantName));
    if (latest == nullptr || name == nullptr) {
        std::fprintf(stderr, "skyloom-bench: the plug-in does not export %s\n", constantName);
        std::exit(1);
    }
    latest->store(name);
}

// The fetches the scenarios start meet a closed port and end at once.
void WaitForWorkers() {
    if (!SkyloomOsWaitForThreads(10000)) {
        std::fprintf(stderr, "skyloom-bench: a fetch worker did not end\n");
        std::exit(1);
    }
}

}  // namespace

const char* PassKindName(PassKind kind) { return kNames[static_cast<int>(kind)]; }

bool ParsePassKind(const std::string& name, PassKind* kind) {
    for (PassKind candidate : kAllPassKinds)
        if (name == PassKindName(candidate)) {
            *kind = candidate;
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
        emptyScript_ = hook::RegisterScript([] {
            for (;;) scriptWait(0);
        });
        FrameAfter(5);
        return;
    }
    bool startEnabled = kind_ != PassKind::kDisabled && kind_ != PassKind::kStatusText;
    WriteSettings(startEnabled, kind_ == PassKind::kApplyLogged);
    std::string error;
    if (!hook::LoadPlugin(SKYLOOM_PLUGIN_PATH, &error)) {
        std::fprintf(stderr, "skyloom-bench: %s\n", error.c_str());
        std::exit(1);
    }
    StoreLatestWeather("kWeatherRain");
    FrameAfter(5);  // loads the settings, applies RAIN, starts a fetch when enabled
    lastFetch_ = tick_;
    if (kind_ == PassKind::kStatusText) Chord();
    WaitForWorkers();
    FrameAfter(5);
    // What one pass of the kind does, seen from the game.
    hook::TakeCalls();
    Pass();
    // The status text pass also asks whether the game heads for RAIN.
    size_t expected[] = {0, 1, 0, 0, 11, 3, 6};
    Check(hook::TakeCalls().size() == expected[static_cast<int>(kind_)], "the natives of one pass");
    Check(hook::Errors().empty() && hook::Violations().empty(), "no script hook error");
    passesSinceUpkeep_ = 0;
}

PassScenario::~PassScenario() {
    if (emptyScript_ != nullptr)
        scriptUnregister(emptyScript_);
    else
        hook::UnloadPlugin();
    WaitForWorkers();
    hook::ResetRecords();
}

void PassScenario::FrameAfter(uint32_t advanceMs) {
    tick_ += advanceMs;
    if (advanceMs >= 60000) lastFetch_ = tick_;
    SkyloomOsSetTick(tick_);
    hook::RunFrame();
}

void PassScenario::Chord() {
    SkyloomOsSetKey(kW, true);
    FrameAfter(5);
    SkyloomOsSetKey(kW, false);
    FrameAfter(5);
}

void PassScenario::Check(bool condition, const char* what) const {
    if (condition) return;
    std::fprintf(stderr, "skyloom-bench: the %s pass is not what it should be: %s\n", PassKindName(kind_), what);
    std::exit(1);
}

void PassScenario::Pass() {
    ++passesSinceUpkeep_;
    switch (kind_) {
        case PassKind::kThrottled:
            FrameAfter(0);
            break;
        case PassKind::kApplyQuiet:
        case PassKind::kApplyLogged:
            StoreLatestWeather(++applied_ % 2 ? "kWeatherClouds" : "kWeatherRain");
            FrameAfter(5);
            break;
        default:
            FrameAfter(5);
            break;
    }
}

void PassScenario::Upkeep() {
    passesSinceUpkeep_ = 0;
    // The recorded calls would otherwise grow without end.
    hook::ResetRecords();
    if (kind_ == PassKind::kStatusText) {
        // Off and on again: the status text shows for another 2500 ms.
        Chord();
        Chord();
        WaitForWorkers();
        FrameAfter(5);
    } else if (tick_ - lastFetch_ > 50000) {
        // Let the due fetch start and end here rather than in a measured pass.
        FrameAfter(60000);
        WaitForWorkers();
        FrameAfter(5);
    }
    hook::ResetRecords();
}
