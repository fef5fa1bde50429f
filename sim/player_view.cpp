// Reporting what the player sees, frame by frame.
#include "player_view.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "os.h"
#include "virtual_key_names.h"

namespace sim {

// Minutes are not wrapped at the hour and are padded to two places: 75123 ms gives " 1:15.123",
// and 3600000 ms gives "60:00.000".
std::string GameClockText(uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%2llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return text;
}

// The value is stored already encoded as JSON, so Emit can hand every field to the trace raw.
// Returning *this lets calls chain after the constructor.
Event& Event::String(std::string_view name, std::string_view value) {
    fields.emplace_back(name, JsonString(value));
    return *this;
}

Event& Event::Number(std::string_view name, int64_t value) {
    fields.emplace_back(name, std::to_string(value));
    return *this;
}

Event& Event::Bool(std::string_view name, bool value) {
    fields.emplace_back(name, value ? "true" : "false");
    return *this;
}

// With -1 decimals, Decimal writes the shortest text that reads back as the same double.
Event& Event::Real(std::string_view name, double value) {
    fields.emplace_back(name, Decimal(value, -1));
    return *this;
}

// std::to_chars ignores the locale, and result.ptr marks the end of what it wrote. For example,
// Decimal(3.14159, 1) gives "3.1" and Decimal(0.1, -1) gives "0.1".
std::string Decimal(double value, int decimals) {
    char text[64];
    const auto result = decimals < 0
                            ? std::to_chars(text, text + sizeof text, value)
                            : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

namespace {
// As the plug-in wrote the float: 0.2, not the double it widens to.
std::string ShortestFloat(float value) {
    // The float overload of to_chars gives the shortest text for the float itself: 0.2f becomes
    // "0.2" rather than "0.20000000298023224".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
}  // namespace

std::optional<std::string> FaultIn(const hook::NativeCall& call) {
    // An unknown native is checked first, so one that is both unknown and off the fiber is
    // reported only as unknown.
    if (call.name == "unknown")
        return "the plug-in called a native the game does not have: " + hook::HashText(call.hash);
    if (!call.onScriptFiber)
        return "the plug-in called the native \"" + call.name + "\" (" + hook::HashText(call.hash) +
               ") off its script fiber, which would crash the game";
    return std::nullopt;
}

PlayerView::PlayerView(FILE* out, TraceWriter& trace, AnswerSource answers)
    : out_(out), trace_(trace), answers_(std::move(answers)), log_("Skyloom.log") {}

// Seeds every last-shown value from the game as it stands, so the first Observe reports only
// changes. The workers already there form the baseline, with the ended count taken as started
// minus running, so none of them counts as a fetch.
void PlayerView::Begin(const Moment& now) {
    world_ = hook::GetWorld();
    windSpeed_ = world_.windSpeed;
    windDirection_ = world_.windDirection;
    rainLevel_ = world_.rainLevel;
    Emit(now, WorldEvent("weather", world_.nextWeather + " (the game's own)"));
    clockPaused_ = world_.clockPaused;
    Emit(now, ClockEvent(world_));
    // Where the workers cannot be counted, countsWorkers_ stays false and FetchesStarted gives
    // nothing.
    if (auto count = os::CountWorkers()) {
        countsWorkers_ = true;
        workersStarted_ = count->started;
        workersEnded_ = count->started - count->running;
    }
    log_.SkipToEnd();
}

void PlayerView::Key(const Moment& now, const KeyEvent& key) {
    Emit(now, Event("keyboard", VirtualKeyName(key.vKey) + (key.down ? " down" : " up"), "key")
                  .Number("vk", key.vKey)
                  .Bool("down", key.down));
}

void PlayerView::GameMovesOn(const Moment& now, const std::string& weather) {
    Emit(now, Event("weather", weather + " (the game moves on by itself)", "game_weather").String("next", weather));
    // Seen now, so that the plug-in's answer within the frame shows as a change.
    world_ = hook::GetWorld();
    Emit(now, WorldEvent(nullptr, ""));
}

void PlayerView::MissionStarts(const Moment& now, const std::string& weather) {
    const std::string text = weather.empty() ? "a story mission starts" : "a story mission starts and sets " + weather;
    Emit(now, Event("mission", text, "mission").Bool("running", true).String("weather", weather));
    // Seen now, so that the plug-in's answer within the frame shows as a change.
    world_ = hook::GetWorld();
    Emit(now, WorldEvent(nullptr, ""));
}

void PlayerView::MissionEnds(const Moment& now) {
    Emit(now, Event("mission", "the story mission ends", "mission").Bool("running", false));
}

// Only the first set gets a console label. world_ is refreshed without emitting, so the next
// ObserveWorld compares against the state the rival left.
void PlayerView::RivalSets(const Moment& now, const std::string& weather, bool first) {
    Emit(now,
         Event(first ? "rival" : nullptr, "another script starts setting the weather to " + weather, "rival_weather")
             .String("weather", weather));
    world_ = hook::GetWorld();
}

void PlayerView::Note(const Moment& now, const std::string& text) { Emit(now, Event("note", text)); }

// The natives are read before the hook errors, so a fault from a call comes first. All the
// observers run even after a fault, so each frame is still fully reported.
std::optional<std::string> PlayerView::Observe(const Moment& now) {
    auto fault = ObserveCalls(now);
    ObserveWorld(now);
    ObserveScreen(now);
    ObserveWorkers(now);
    ObserveService(now);
    ObserveLog(now);
    return fault;
}

std::optional<uint64_t> PlayerView::FetchesStarted() const {
    if (!countsWorkers_) return std::nullopt;
    return fetchesStarted_;
}

// A null label means no console line, and a null trace name means nothing in the trace. A console
// line reads like " 1:15.123  weather  Rain".
void PlayerView::Emit(const Moment& now, const Event& event) {
    if (event.label != nullptr)
        std::fprintf(out_, "%s  %-8s %s\n", GameClockText(now.ms).c_str(), event.label, event.text.c_str());
    if (event.traceName == nullptr) return;
    JsonLine line(event.traceName, now.ms, now.frame, now.tick);
    for (const auto& [name, value] : event.fields) line.Raw(name, value);
    trace_.Write(line);
}

// Every call is counted and traced. A "set clock time" call raises clockSet_, so ObserveClock
// reports the clock even when the paused state has not changed.
std::optional<std::string> PlayerView::ObserveCalls(const Moment& now) {
    std::optional<std::string> fault;
    for (const hook::NativeCall& call : hook::TakeCalls()) {
        ++nativeCalls_;
        trace_.Native(call, now.ms);
        if (call.name == "set clock time") clockSet_ = true;
        if (!fault) fault = FaultIn(call);
    }
    auto errors = hook::Errors();
    // errorsSeen_ carries over between frames, so each entry of the errors list is emitted once.
    // Only the first becomes the fault when no native fault came first.
    for (; errorsSeen_ < errors.size(); ++errorsSeen_) {
        Emit(now, Event::Traced("hook_error").String("text", errors[errorsSeen_]));
        if (!fault) fault = "the plug-in misused the script hook: " + errors[errorsSeen_];
    }
    return fault;
}

void PlayerView::ObserveWorld(const Moment& now) {
    hook::World world = hook::GetWorld();
    // The clock, wind and rain are checked before the early return, so they are reported even when
    // the weather fields are unchanged.
    ObserveClock(now, world);
    ObserveWindAndRain(now, world);
    if (world.persistentWeather == world_.persistentWeather && world.overrideWeather == world_.overrideWeather &&
        world.nextWeather == world_.nextWeather && world.transitionTo == world_.transitionTo)
        return;
    // The player sees the type the game is heading for, and a change over
    // time as it starts and as it ends; the trace sees every field.
    const bool heading = world.nextWeather != world_.nextWeather;
    // A change is complete when the target has cleared and the persistent weather now equals the
    // old target. If transitionTo was "Rain" and is now empty with persistent "Rain", the line
    // gets ", the change is complete".
    const bool changed =
        !world_.transitionTo.empty() && world.transitionTo.empty() && world.persistentWeather == world_.transitionTo;
    // This must come before WorldEvent, which reads world_ rather than the new world.
    world_ = world;
    std::string text = world.nextWeather;
    if (!world.transitionTo.empty()) {
        char seconds[32];
        // %g drops trailing zeros: 15 prints as "15" and 2.5 as "2.5".
        std::snprintf(seconds, sizeof seconds, "%g", world.transitionSeconds);
        text += ", changing from " + world.transitionFrom + " over " + seconds + " s";
    } else if (changed) {
        text += ", the change is complete";
    }
    // Changes to the persistent or override weather alone reach only the trace.
    Emit(now, WorldEvent(heading || changed ? "weather" : nullptr, text));
}

void PlayerView::ObserveClock(const Moment& now, const hook::World& world) {
    // Reports only when the paused state flips or a native set the clock. The flag is cleared so
    // one set gives one report.
    if (world.clockPaused == clockPaused_ && !clockSet_) return;
    clockPaused_ = world.clockPaused;
    clockSet_ = false;
    Emit(now, ClockEvent(world));
}

void PlayerView::ObserveWindAndRain(const Moment& now, const hook::World& world) {
    if (world.windSpeed != windSpeed_ || world.windDirection != windDirection_) {
        windSpeed_ = world.windSpeed;
        windDirection_ = world.windDirection;
        // The game's radians as the bearing the wind comes from, as a player reads a weather report.
        const double degrees = std::fmod(world.windDirection * 180.0 / std::numbers::pi + 360.0, 360.0);
        Emit(now,
             Event("wind", Decimal(world.windSpeed, 1) + " m/s from " + Decimal(std::round(degrees), 0) + " degrees",
                   "wind")
                 .Real("speed", world.windSpeed)
                 .Real("direction", world.windDirection));
    }
    if (world.rainLevel != rainLevel_) {
        rainLevel_ = world.rainLevel;
        const std::string level =
            world.rainLevel == -1.0f ? "the weather's own" : "level " + ShortestFloat(world.rainLevel);
        Emit(now, Event("rain", level, "rain").Real("level", world.rainLevel));
    }
}

// The fields come from world_, not from the caller, and the transition fields appear only while a
// change is under way. transition_ms truncates: 2.5 s becomes 2500.
Event PlayerView::WorldEvent(const char* label, std::string text) const {
    Event event = Event(label, std::move(text), "weather")
                      .String("persistent", world_.persistentWeather)
                      .String("override", world_.overrideWeather)
                      .String("next", world_.nextWeather);
    if (world_.transitionTo.empty()) return event;
    return event.String("transition_from", world_.transitionFrom)
        .Number("transition_ms", static_cast<int64_t>(world_.transitionSeconds * 1000));
}

Event PlayerView::ClockEvent(const hook::World& world) {
    const std::string time = hook::ClockText(world.clockMs);
    std::string text = time;
    text += world.clockPaused ? ", paused" : ", running";
    return Event("clock", std::move(text), "clock").String("clock", time).Bool("paused", world.clockPaused);
}

void PlayerView::ObserveScreen(const Moment& now) {
    auto drawn = hook::DrawnThisFrame();
    // The last text drawn this frame counts as the status. When it disappears, "(gone)" is emitted
    // once, because status_ then becomes empty.
    std::string status = drawn.empty() ? "" : drawn.back().text;
    if (status != status_) {
        Emit(now, Event("status", status.empty() ? "(gone)" : "\"" + status + "\"", "status").String("text", status));
        status_ = status;
    }
    auto feed = hook::Feed();
    // feedSeen_ indexes into the feed across frames, so each post is emitted once.
    for (; feedSeen_ < feed.size(); ++feedSeen_) {
        const hook::FeedPost& post = feed[feedSeen_];
        // "flag": the post native's first argument, as the plug-in passed it (set for a problem).
        Emit(now, Event("feed", post.text + (post.important ? " (flag 1)" : ""), "feed")
                      .String("text", post.text)
                      .Bool("flag", post.important));
    }
}

void PlayerView::ObserveWorkers(const Moment& now) {
    // Each worker started since the last look counts as a fetch. Every event in one pass carries
    // the same current running count. Ended workers are derived as started minus running.
    auto count = os::CountWorkers();
    if (!count) return;
    for (; workersStarted_ < count->started; ++workersStarted_) {
        ++fetchesStarted_;
        Emit(now, Event::Traced("fetch_start").Number("running", count->running));
    }
    for (uint64_t ended = count->started - count->running; workersEnded_ < ended; ++workersEnded_)
        Emit(now, Event::Traced("fetch_end").Number("running", count->running));
}

void PlayerView::ObserveService(const Moment& now) {
    if (!answers_) return;
    // A nonzero condition code means the service answered with weather. Otherwise the HTTP status
    // and refusal text are shown, for example "404 ...".
    for (const ServiceAnswer& answer : answers_()) {
        std::string text = "\"" + answer.location + "\"" + (answer.secure ? " over HTTPS: " : ": ");
        if (answer.conditionCode != 0)
            text += "condition " + std::to_string(answer.conditionCode) + " (" + answer.description + ")";
        else
            text += std::to_string(answer.status) + " " + answer.refusal;
        Emit(now, Event("service", text, "service")
                      .String("location", answer.location)
                      .Number("status", answer.status)
                      .Number("code", answer.conditionCode)
                      .String("scheme", answer.secure ? "https" : "http"));
    }
}

void PlayerView::ObserveLog(const Moment& now) {
    // Each new line of Skyloom.log goes to both the console and the trace.
    for (const std::string& line : log_.NewLines()) Emit(now, Event("log", line, "log").String("line", line));
}

}  // namespace sim
