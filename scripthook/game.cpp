// The simulated game behind the natives: decodes each call by the native's
// signature, records it, and acts on a small world.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "internal.h"

namespace hook {
namespace {

// Kept between natives: the font, scale, colour and centring calls fill it in, the next drawn text
// takes a copy, and the draw then resets it, so each text's style must be set anew before it is
// drawn.
struct TextStyle {
    int font = 0;
    float scaleX = 0, scaleY = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
    bool centre = false;
};

// One lock for everything the game records: natives may arrive from any thread.
std::mutex gameMutex;
// Advanced only lazily, by MoveWorldOn, when a native is dispatched or a test reads or edits it;
// nothing moves it between those calls.
World world;
TextStyle style;
// Every dispatched call in arrival order, including unknown natives and calls with a wrong
// argument count, until TakeCalls or ResetRecords empties it.
std::vector<NativeCall> calls;
std::vector<std::string> errors;
std::vector<DrawnText> drawn;
std::vector<FeedPost> feed;
// What the last begin-text native started: "text" or "feed", and its components.
std::string entryKind;
// The components added since the last begin-text native, concatenated in call order.
std::string entryText;
// The native whose next call throws; 0: none.
uint64_t throwingNative = 0;
// The tick the world was last moved on to; none since it was reset.
std::optional<uint32_t> worldTick;

// Moves the world on to the tick now: the clock, if it runs, and a
// transition under way. Under gameMutex.
void MoveWorldOn() {
    // The world ticks with GetTickCount, so on Linux it follows whatever tick a test drives.
    const uint32_t tick = GetTickCount();
    // A tick set back by a test moves nothing back.
    const int32_t elapsed = worldTick ? static_cast<int32_t>(tick - *worldTick) : 0;
    // The unsigned difference read as signed counts a wrapped tick forward: a last tick of
    // 0xFFFFFF00 and a tick of 0x100 give 512. A tick set back from 1500 to 1000 gives -500, and
    // returning before worldTick is stored keeps the world waiting until the tick passes 1500
    // again.
    if (elapsed < 0) return;
    worldTick = tick;
    if (!world.clockPaused)
        world.clockMs =
            static_cast<uint32_t>((world.clockMs + static_cast<uint64_t>(elapsed) * kGameMsPerRealMs) % kGameDayMs);
    if (world.transitionTo.empty()) return;
    // When nextWeather no longer names the target, the target was changed by other means, and the
    // transition is dropped without being finished.
    if (world.nextWeather != world.transitionTo) {
        world.transitionTo.clear();
        return;
    }
    const double ms = static_cast<double>(tick - world.transitionStartTick);
    // Measured from the transition's own start tick, not the last move, so progress runs on
    // whether the clock is paused or not: 15 000 ms into a 30-second transition gives 0.5.
    world.transitionProgress = static_cast<float>(std::min(1.0, ms / (world.transitionSeconds * 1000.0)));
    if (world.transitionProgress < 1) return;
    world.persistentWeather = world.transitionTo;
    world.transitionTo.clear();
}

// A wrong argument: recorded, and the native does nothing.
uint64_t Refuse(const std::string& error) {
    errors.push_back(error);
    // Returning 0 lets a handler end with "return Refuse(...)" and give the game's result for a
    // refused call.
    return 0;
}

float AsFloat(uint64_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// The low 32 bits as a signed value: a slot holding 0xFFFFFFFF reads as -1, whatever the upper
// half holds.
int32_t AsInt(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
std::string AsString(uint64_t value) {
    // The slot holds a pointer to a NUL-terminated string; a null pointer reads as the empty
    // string.
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(value));
    return text != nullptr ? text : "";
}

using Args = std::vector<uint64_t>;
using Handler = uint64_t (*)(const Args&);

struct Native {
    const char* name;
    // Its length is the argument count DispatchNative demands; 'b' and 'i' are both decoded as
    // integers.
    const char* signature;  // one letter an argument: i integer, b boolean, f float, s string
    Handler act;
};

uint64_t Nothing(const Args&) { return 0; }

// The game's own table of the natives it has. The hashes are written out
// here on purpose, not taken from the plug-in's native_hashes.h: this is the
// independent side, so a wrong hash in the plug-in shows as an unknown native.
const std::unordered_map<uint64_t, Native>& Natives() {
    // Built once, on the first call, by the thread-safe static initialisation of C++; the handlers
    // are captureless lambdas, so each converts to a Handler, and each runs with gameMutex held by
    // DispatchNative.
    static const std::unordered_map<uint64_t, Native> table = {
        {0x66E0276CC5F6B9DA,
         {"text font", "i",
          [](const Args& a) -> uint64_t {
              style.font = AsInt(a[0]);
              return 0;
          }}},
        {0x07C837F9A01C34C9,
         {"text scale", "ff",
          [](const Args& a) -> uint64_t {
              style.scaleX = AsFloat(a[0]);
              style.scaleY = AsFloat(a[1]);
              return 0;
          }}},
        {0xBE6B23FFA53FB442,
         {"text colour", "iiii",
          [](const Args& a) -> uint64_t {
              style.red = AsInt(a[0]);
              style.green = AsInt(a[1]);
              style.blue = AsInt(a[2]);
              style.alpha = AsInt(a[3]);
              return 0;
          }}},
        {0x63145D9C883A1A70, {"text wrap", "ff", Nothing}},
        {0xC02F4DBFB51D988B,
         {"centre text", "b",
          [](const Args& a) -> uint64_t {
              style.centre = AsInt(a[0]) != 0;
              return 0;
          }}},
        {0x465C84BC39F1C351, {"text drop shadow", "iiiii", Nothing}},
        {0x441603240D202FA6, {"text edge", "iiiii", Nothing}},
        {0x25FBB336DF1804CB,
         {"begin screen text", "s",
          [](const Args&) -> uint64_t {
              entryKind = "text";
              entryText.clear();
              return 0;
          }}},
        {0x6C188BE134E074AA,
         {"add string component", "s",
          [](const Args& a) -> uint64_t {
              entryText += AsString(a[0]);
              return 0;
          }}},
        {0xCD015E5BB0D96A57,
         {"draw screen text", "ff",
          [](const Args& a) -> uint64_t {
              // The text is still recorded with whatever the components built, so a missing begin
              // shows both as an error and in what was drawn.
              if (entryKind != "text") errors.push_back("draw screen text without a begun text");
              DrawnText text{entryText,   AsFloat(a[0]), AsFloat(a[1]), style.scaleX, style.scaleY, style.red,
                             style.green, style.blue,    style.alpha,   style.font,   style.centre};
              drawn.push_back(text);
              // The game forgets the style once the text is drawn.
              style = TextStyle{};
              entryKind.clear();
              return 0;
          }}},
        {0x202709F4C58A0424,
         {"begin feed post", "s",
          [](const Args&) -> uint64_t {
              entryKind = "feed";
              entryText.clear();
              return 0;
          }}},
        {0x2ED7843F8F801023,
         {"post to feed", "bb",
          [](const Args& a) -> uint64_t {
              if (entryKind != "feed") errors.push_back("feed post without a begun post");
              feed.push_back({entryText, AsInt(a[0]) != 0});
              entryKind.clear();
              // The feed's size after the push, so the first post of a run returns 1, the second
              // 2.
              return feed.size();
          }}},
        {0x2FAA3A30BEC0F25D,
         {"is next weather type", "s", [](const Args& a) -> uint64_t { return world.nextWeather == AsString(a[0]); }}},
        {0xCCC39339BEF76CF5,
         {"clear persistent weather", "",
          [](const Args&) -> uint64_t {
              world.persistentWeather.clear();
              return 0;
          }}},
        {0x338D2E3477711050,
         {"clear override weather", "",
          [](const Args&) -> uint64_t {
              world.overrideWeather.clear();
              return 0;
          }}},
        {0xED712CA327900C8A,
         {"set persistent weather", "s",
          [](const Args& a) -> uint64_t {
              world.persistentWeather = AsString(a[0]);
              // The weather is set at once: the next weather follows it and any transition under
              // way is dropped.
              world.nextWeather = world.persistentWeather;
              world.transitionTo.clear();
              return 0;
          }}},
        {0xFB5045B7C42B75BF,
         {"set weather over time", "sf",
          [](const Args& a) -> uint64_t {
              const float seconds = AsFloat(a[1]);
              // The negated test catches zero and negative seconds; WrongSlot has refused NaN and
              // infinities before the handler runs.
              if (!(seconds > 0))
                  return Refuse("set weather over time: " + std::to_string(seconds) + " is no number of seconds");
              // The transition starts from the weather it was heading for, which may itself be an
              // unfinished transition's target.
              world.transitionFrom = world.nextWeather;
              world.transitionTo = AsString(a[0]);
              world.transitionSeconds = seconds;
              world.transitionProgress = 0;
              world.transitionStartTick = GetTickCount();
              world.nextWeather = world.transitionTo;
              return 0;
          }}},
        {0x47C3B5848C3E45D8,
         {"set clock time", "iii",
          [](const Args& a) -> uint64_t {
              const int32_t hour = AsInt(a[0]), minute = AsInt(a[1]), second = AsInt(a[2]);
              if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
                  return Refuse("set clock time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                std::to_string(second) + " is no time of day");
              // For example 13:05:30 gives ((13 * 60 + 5) * 60 + 30) * 1000 = 47 130 000; the
              // largest, 23:59:59, gives 86 399 000, within int32_t.
              world.clockMs = static_cast<uint32_t>(((hour * 60 + minute) * 60 + second) * 1000);
              return 0;
          }}},
        {0x4055E40BD2DBEC1D,
         {"pause clock", "b",
          [](const Args& a) -> uint64_t {
              world.clockPaused = AsInt(a[0]) != 0;
              return 0;
          }}},
        {0xEE09ECEDBABE47FC,
         {"set wind speed", "f",
          [](const Args& a) -> uint64_t {
              // Kept within 0 to 12 metres per second: 15 is stored as 12 and -3 as 0.
              world.windSpeed = std::clamp(AsFloat(a[0]), 0.0f, 12.0f);
              return 0;
          }}},
        {0xEB0F4468467B4528,
         {"set wind direction", "f",
          [](const Args& a) -> uint64_t {
              world.windDirection = AsFloat(a[0]);
              return 0;
          }}},
        {0x643E26EA6E024D92,
         {"set rain level", "f",
          [](const Args& a) -> uint64_t {
              world.rainLevel = AsFloat(a[0]);
              return 0;
          }}},
        {0xA33CDCCDA663159E,
         {"get mission flag", "", [](const Args&) -> uint64_t { return world.missionFlag ? 1 : 0; }}},
        {0xD80958FC74E988A6,
         {"player handle", "", [](const Args&) -> uint64_t { return static_cast<uint32_t>(world.playerHandle); }}},
        {0x7239B21A38F536BA,
         {"does entity exist", "i",
          [](const Args& a) -> uint64_t { return world.entities.count(AsInt(a[0])) ? 1 : 0; }}},
        {0xB16FCE9DDC7BA182,
         {"is screen faded out", "",
          [](const Args&) -> uint64_t { return static_cast<uint32_t>(world.screenFadedOut); }}},
    };
    return table;
}

// Each argument as text, read now: a string's bytes may be gone once the call returns.
std::vector<std::string> Decode(const char* signature, const Args& args) {
    std::vector<std::string> values;
    for (size_t i = 0; i < args.size(); ++i) {
        char buffer[64];
        // The index stays within the signature, since DispatchNative decodes only when the counts
        // match.
        switch (signature[i]) {
            case 'f':
                std::snprintf(buffer, sizeof buffer, "%g", AsFloat(args[i]));
                values.push_back(buffer);
                break;
            case 's':
                values.push_back(AsString(args[i]));
                break;
            default:
                values.push_back(std::to_string(AsInt(args[i])));
                break;
        }
    }
    return values;
}

// A float travels as its 32 bits in the low half of its slot, the upper
// half zero: a double, or a float in the wrong half, is read as garbage by
// the game. What is wrong with the slots, if anything.
std::optional<std::string> WrongSlot(const Native& native, const Args& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (native.signature[i] != 'f') continue;
        // A double in the slot fails the first test: 1.0 as a double has the bits
        // 0x3FF0000000000000, all of its set bits in the upper half.
        if ((args[i] >> 32) != 0 || !std::isfinite(AsFloat(args[i])))
            return std::string(native.name) + ": argument " + std::to_string(i + 1) + " is no float (" +
                   HashText(args[i]) + ")";
    }
    return std::nullopt;
}

std::string JoinValues(const char* signature, const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        // Strings are quoted so that an empty string still shows: a signature "is" with values 3
        // and x gives 3, "x".
        text += signature[i] == 's' ? '"' + values[i] + '"' : values[i];
    }
    return text;
}

}  // namespace

std::string HashText(uint64_t hash) {
    char text[24];
    // Always 0x and sixteen upper-case hex digits, 18 characters with room left in the buffer.
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t DispatchNative(uint64_t hash, const Args& args, bool onScriptFiber) {
    std::lock_guard<std::mutex> lock(gameMutex);
    // The call is recorded before any check, so a rejected or throwing call still appears in Calls
    // and Violations.
    NativeCall call;
    call.hash = hash;
    call.raw = args;
    call.frame = FrameNumber();
    call.tick = GetTickCount();
    call.onScriptFiber = onScriptFiber;
    auto found = Natives().find(hash);
    if (found == Natives().end()) {
        errors.push_back("unknown native " + HashText(hash));
        call.name = "unknown";
        calls.push_back(call);
        return 0;
    }
    const Native& native = found->second;
    call.name = native.name;
    if (args.size() != std::strlen(native.signature)) {
        // The signature and values stay empty: decoding would read the signature past its end.
        errors.push_back(std::string(native.name) + ": wrong number of arguments");
        calls.push_back(call);
        return 0;
    }
    call.signature = native.signature;
    call.values = Decode(native.signature, args);
    call.args = JoinValues(native.signature, call.values);
    calls.push_back(call);
    // A one-shot failure: it is cleared before the throw, and is checked only after a known native
    // with the right count was recorded, so the world is neither moved nor changed by that call.
    if (hash == throwingNative) {
        throwingNative = 0;
        throw std::runtime_error("a failure in the script's loop");
    }
    if (auto wrong = WrongSlot(native, args)) return Refuse(*wrong);
    // Moved on before the handler, so a handler sees the current clock and a transition that has
    // finished by now, as set weather over time does when it takes transitionFrom.
    MoveWorldOn();
    // The game leaves the upper half of a 32-bit result undefined; so does the simulation.
    return 0xDEADBEEF00000000ull | static_cast<uint32_t>(native.act(args));
}

void ClearFrameText() {
    std::lock_guard<std::mutex> lock(gameMutex);
    // Only the drawn texts go; the text style and any begun entry carry over into the next frame.
    drawn.clear();
}

void RecordError(const std::string& error) {
    std::lock_guard<std::mutex> lock(gameMutex);
    errors.push_back(error);
}

std::vector<NativeCall> Calls() {
    std::lock_guard<std::mutex> lock(gameMutex);
    return calls;
}

std::vector<NativeCall> TakeCalls() {
    std::lock_guard<std::mutex> lock(gameMutex);
    std::vector<NativeCall> taken;
    // Swapping leaves calls empty, so each call is taken once; Violations then sees only calls
    // made after the take.
    taken.swap(calls);
    return taken;
}

std::vector<NativeCall> Violations() {
    std::lock_guard<std::mutex> lock(gameMutex);
    std::vector<NativeCall> offFiber;
    for (const auto& call : calls)
        if (!call.onScriptFiber) offFiber.push_back(call);
    return offFiber;
}

std::vector<std::string> Errors() {
    std::lock_guard<std::mutex> lock(gameMutex);
    return errors;
}

std::vector<DrawnText> DrawnThisFrame() {
    std::lock_guard<std::mutex> lock(gameMutex);
    return drawn;
}

std::vector<FeedPost> Feed() {
    std::lock_guard<std::mutex> lock(gameMutex);
    return feed;
}

// Reading moves the world on first, so the clock and any transition reflect the current tick.
World GetWorld() {
    std::lock_guard<std::mutex> lock(gameMutex);
    MoveWorldOn();
    return world;
}

void EditWorld(const std::function<void(World&)>& edit) {
    std::lock_guard<std::mutex> lock(gameMutex);
    MoveWorldOn();
    // The edit runs with gameMutex held and must not call any of these functions, since std::mutex
    // is not recursive.
    edit(world);
}

void ResetWorld() {
    std::lock_guard<std::mutex> lock(gameMutex);
    world = World{};
    // Without a last tick, the next move counts no elapsed time, so the time between the reset and
    // the next call is never added to the clock.
    worldTick.reset();
}

std::string ClockText(uint32_t clockMs) {
    char text[8];
    // Hours and minutes only, seconds dropped: 47 130 000 ms gives 13:05.
    std::snprintf(text, sizeof text, "%02u:%02u", clockMs / 3600000 % 24, clockMs / 60000 % 60);
    return text;
}

void ThrowFromNative(uint64_t hash) {
    std::lock_guard<std::mutex> lock(gameMutex);
    throwingNative = hash;
}

void ResetRecords() {
    std::lock_guard<std::mutex> lock(gameMutex);
    // The world and its last tick are left as they are; ResetWorld resets those.
    throwingNative = 0;
    style = TextStyle{};
    calls.clear();
    errors.clear();
    drawn.clear();
    feed.clear();
    entryKind.clear();
    entryText.clear();
}

}  // namespace hook
