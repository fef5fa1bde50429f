// What a player would see, as lines on the console and events in the trace:
// the game's weather, the status text, the feed and Skyloom.log; with the
// weather service's answers and the plug-in's fetch workers beside them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_api.h"
#include "log_follower.h"
#include "options.h"
#include "service_answer.h"
#include "trace.h"

namespace sim {

// The answers a weather service inside skyloom-sim gave since the last call.
using AnswerSource = std::function<std::vector<ServiceAnswer>()>;

// A moment of the run: game time, the script hook's frame, the tick counter.
struct Moment {
    uint64_t ms = 0;
    uint64_t frame = 0;
    uint32_t tick = 0;
};

// "m:ss.mmm" of game time.
std::string GameClockText(uint64_t ms);

// value in decimal, with that many decimals, or as briefly as it reads back
// as a float (decimals < 0); never in another locale's way.
std::string Decimal(double value, int decimals);

// One thing that happened, and the two ways it is shown: a line on the
// console when it has a label, and a JSON object in the trace when it has a
// trace name, with the fields given.
struct Event {
    Event(const char* label, std::string text, const char* traceName = nullptr)
        : label(label), text(std::move(text)), traceName(traceName) {}
    // In the trace only.
    static Event Traced(const char* traceName) { return Event(nullptr, "", traceName); }

    Event& String(std::string_view name, std::string_view value);
    Event& Number(std::string_view name, int64_t value);
    Event& Bool(std::string_view name, bool value);
    Event& Real(std::string_view name, double value);

    const char* label;
    std::string text;
    const char* traceName;
    std::vector<std::pair<std::string, std::string>> fields;  // name, JSON value
};

// What the plug-in did wrong in this call, if anything: a native unknown to
// the game, or one called off the script fiber.
std::optional<std::string> FaultIn(const hook::NativeCall& call);

class PlayerView {
public:
    // answers may be empty: no service inside skyloom-sim in this run.
    PlayerView(FILE* out, TraceWriter& trace, AnswerSource answers);

    // The game as it is before the first frame; Skyloom.log is followed from its present end.
    void Begin(const Moment& now);
    void Key(const Moment& now, const KeyEvent& key);
    void GameMovesOn(const Moment& now, const std::string& weather);
    // A story mission starts (setting weather, unless empty) or ends.
    void MissionStarts(const Moment& now, const std::string& weather);
    void MissionEnds(const Moment& now);
    // Another script sets weather at once; first: the first of its sets,
    // which the player view shows (the trace has each).
    void RivalSets(const Moment& now, const std::string& weather, bool first);
    void Note(const Moment& now, const std::string& text);
    // Reports everything new since the last call. Returns what the plug-in
    // did wrong, if anything: a native unknown to the game or called off the
    // script fiber, or another misuse of the script hook.
    std::optional<std::string> Observe(const Moment& now);

    uint64_t NativeCalls() const { return nativeCalls_; }
    // Nothing where the fetch workers cannot be counted.
    std::optional<uint64_t> FetchesStarted() const;

private:
    void Emit(const Moment& now, const Event& event);
    std::optional<std::string> ObserveCalls(const Moment& now);
    void ObserveScreen(const Moment& now);
    void ObserveWorld(const Moment& now);
    void ObserveClock(const Moment& now, const hook::World& world);
    void ObserveWindAndRain(const Moment& now, const hook::World& world);
    Event WorldEvent(const char* label, std::string text) const;
    static Event ClockEvent(const hook::World& world);
    void ObserveWorkers(const Moment& now);
    void ObserveService(const Moment& now);
    void ObserveLog(const Moment& now);

    FILE* out_;
    TraceWriter& trace_;
    AnswerSource answers_;
    std::string status_;
    size_t feedSeen_ = 0;
    size_t errorsSeen_ = 0;
    hook::World world_;
    bool clockPaused_ = false;
    bool clockSet_ = false;                                    // a native set the clock since the last look
    float windSpeed_ = 0, windDirection_ = 0, rainLevel_ = 0;  // as last shown
    uint64_t workersStarted_ = 0, workersEnded_ = 0;
    uint64_t nativeCalls_ = 0, fetchesStarted_ = 0;
    bool countsWorkers_ = false;
    LogFollower log_;
};

}  // namespace sim
