// The kinds of pass the benchmarks measure, each brought about in the
// plug-in's script registered with the stand-in script hook on virtual time.
// The plug-in's code is linked into the bench rather than loaded, so that a
// scenario can store a fetched weather; it is compiled as for the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "closed_port.h"
#include "control/controller.h"
#include "control/status_text.h"
#include "script_hook.h"

// Says what went wrong and ends the program: a figure the bench cannot
// stand behind is not printed.
[[noreturn]] void BenchFailure(const std::string& message);

enum class PassKind {
    kEmptyScript,
    kIdle,
    kDisabled,
    kThrottled,
    kStatusText,
    kApplyQuiet,
    kApplyLogged,
    kIdlePlaceTime,
    kApplyOverTime,
    kIdleWindAndRain,
    kApplyWindAndRain,
    kIdleMissions,
};

// What makes each kind, and what one pass of it asks of the game.
struct PassKindFacts {
    PassKind kind;
    const char* name;
    bool startsEnabled;
    bool logsAndNotifies;  // the settings' log and feed switches for weather
    size_t natives;        // native calls in one pass
    // TRANSITION_SECONDS 30 and SYNC_CLOCK 1, the place's offset known and
    // the game's clock held; else both 0.
    bool overTimeAndClock = false;
    // FOLLOW_WIND_AND_RAIN 1 and SNOW_ON_GROUND 1, the fetched record with
    // a wind and a rain level; else both 0.
    bool windAndRain = false;
    // PAUSE_IN_MISSIONS 1, no mission running: the game's mission flag is
    // read once a second, so one pass in 200 asks it.
    bool pauseInMissions = false;
};

inline constexpr PassKindFacts kPassKinds[] = {
    // A script that only calls scriptWait(0): the yardstick.
    {PassKind::kEmptyScript, "empty script", false, false, 0},
    // Enabled, the game heading for the applied weather, no status text: asks the game once.
    {PassKind::kIdle, "idle", true, false, 1},
    {PassKind::kDisabled, "disabled", false, false, 0},
    // Under kPollIntervalMs since the last polling pass.
    {PassKind::kThrottled, "throttled", true, false, 0},
    // Enabled (by the chord) and drawing the status text: ten natives, and the question of the idle pass.
    {PassKind::kStatusText, "status text", false, false, 11},
    // Applying a new weather type: two clearing natives and the setting one.
    {PassKind::kApplyQuiet, "apply, quiet", true, false, 3},
    // The same, posting to the feed too: three natives more.
    {PassKind::kApplyLogged, "apply, logged", true, true, 6},
    // Idle with a transition and the place's clock: the clock's minute is
    // looked at on the tick, and asks the game nothing.
    {PassKind::kIdlePlaceTime, "idle, clock", true, false, 1, true},
    // Applying over time: the change over 30 s in place of the at-once one.
    {PassKind::kApplyOverTime, "apply, over time", true, false, 3, true},
    // Idle with the wind and the rain followed and snow on the ground: the
    // record's generation compared, the game asked once.
    {PassKind::kIdleWindAndRain, "idle, wind, rain", true, false, 1, false, true},
    // Applying with the wind and the rain: the wind's speed and direction,
    // and the rain level (RAIN's, or handed back for CLOUDS).
    {PassKind::kApplyWindAndRain, "apply, wind, rain", true, false, 6, false, true},
    // Idle as "idle, wind, rain", with missions paused for too: the tick compared with
    // the flag's next read as well; the reads themselves, one a second, are
    // in the figures.
    {PassKind::kIdleMissions, "idle, missions", true, false, 1, false, true, true},
};

// Each kind has its row, at its own index.
constexpr bool EveryKindInItsRow() {
    for (size_t i = 0; i < std::size(kPassKinds); ++i)
        if (static_cast<size_t>(kPassKinds[i].kind) != i) return false;
    return std::size(kPassKinds) == static_cast<size_t>(PassKind::kIdleMissions) + 1;
}
static_assert(EveryKindInItsRow(), "kPassKinds has one row per PassKind, in the enum's order");

inline const PassKindFacts& Facts(PassKind kind) { return kPassKinds[static_cast<size_t>(kind)]; }
inline const char* PassKindName(PassKind kind) { return Facts(kind).name; }
// The kind named, or false when no kind has that name.
bool ParsePassKind(const std::string& name, PassKind* kind);

// One kind of pass, ready to repeat. Passes of some kinds use up their
// state (the status text expires, a fetch falls due); Upkeep, outside any
// measurement, brings it back every so many passes.
class PassScenario {
public:
    explicit PassScenario(PassKind kind);
    ~PassScenario();
    PassScenario(const PassScenario&) = delete;
    PassScenario& operator=(const PassScenario&) = delete;

    // One frame that is a pass of this kind.
    void Pass();
    bool NeedsUpkeep() const { return passesSinceUpkeep_ >= kPassesBetweenUpkeep; }
    void Upkeep();
    // One frame advanceMs after the last, whatever pass it makes; a fetch
    // period or more makes a fetch due.
    void FrameAfter(uint32_t advanceMs);
    // The chord twice, a pass apart: the plug-in is switched off and on,
    // which starts a fetch at once.
    void SwitchOffAndOn() {
        Chord();
        Chord();
    }

    // Passes between upkeeps: the status text, set at an upkeep, must
    // still show in the last of them.
    static constexpr int kPassesBetweenUpkeep = static_cast<int>((kStatusTextMs - 500) / kPollIntervalMs);

private:
    void Chord();
    void Check(bool condition, const char* what) const;

    PassKind kind_;
    uint32_t tick_ = 100000;
    int passesSinceUpkeep_ = 0;
    int applied_ = 0;  // which of the two weather types the apply passes store next
    // The script registered: the plug-in's, or the empty one.
    HMODULE script_ = nullptr;
};
