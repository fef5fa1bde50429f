// The kinds of pass the benchmarks measure, each brought about in the
// plug-in loaded into the stand-in script hook on virtual time.
#pragma once

#include <cstdint>
#include <string>

#include "script_hook.h"

enum class PassKind {
    kEmptyScript,  // a script that only calls scriptWait(0): the yardstick
    kIdle,         // enabled, the game heading for the applied weather, no status text
    kDisabled,
    kThrottled,    // under 5 ms since the last polling pass
    kStatusText,   // enabled and drawing the status text
    kApplyQuiet,   // applying a new weather type, log and feed off
    kApplyLogged,  // the same with the log and the feed on
};

inline constexpr PassKind kAllPassKinds[] = {PassKind::kEmptyScript, PassKind::kIdle,       PassKind::kDisabled,
                                             PassKind::kThrottled,   PassKind::kStatusText, PassKind::kApplyQuiet,
                                             PassKind::kApplyLogged};

const char* PassKindName(PassKind kind);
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
    // One frame advanceMs after the last, whatever pass it makes. A minute
    // or more makes a fetch due.
    void FrameAfter(uint32_t advanceMs);

    // Passes between upkeeps; the status text shows for 2500 ms, 5 ms a pass.
    static constexpr int kPassesBetweenUpkeep = 400;

private:
    void Chord();
    void Check(bool condition, const char* what) const;

    PassKind kind_;
    uint32_t tick_ = 100000;
    uint32_t lastFetch_ = 100000;  // tick of the last fetch start, as the plug-in counts
    int passesSinceUpkeep_ = 0;
    int applied_ = 0;  // which of the two weather types the apply passes store next
    HMODULE emptyScript_ = nullptr;
};
