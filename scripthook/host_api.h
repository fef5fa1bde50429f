// The stand-in script hook as a host program or a test drives it: load a
// plug-in, run frames, and read what the simulated game saw.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "script_hook.h"

// What only hosts and tests use; exported beside the six functions.
#if defined(_WIN32) && defined(SKYLOOM_BUILDING_SCRIPTHOOK)
#define HOOK_HOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define HOOK_HOST_API __declspec(dllimport)
#else
#define HOOK_HOST_API __attribute__((visibility("default")))
#endif

namespace hook {

// One native call as the game received it.
struct NativeCall {
    uint64_t hash = 0;
    std::string name;           // the native's role, or "unknown"
    std::vector<uint64_t> raw;  // the pushed 64-bit values, first to last
    std::string args;           // decoded by the native's signature, e.g. 0.55, 0.55 or "STRING"
    std::string signature;      // one letter an argument: i integer, b boolean, f float, s string
    // Each argument decoded alone, strings without quotes.
    std::vector<std::string> values;
    uint64_t frame = 0;          // frame number during which it ran
    uint32_t tick = 0;           // GetTickCount() when it ran
    bool onScriptFiber = false;  // false: called from another thread, a fault in the real game
};

struct DrawnText {
    std::string text;
    float x = 0, y = 0;
    float scaleX = 0, scaleY = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
    int font = 0;
    bool centre = false;
};

struct FeedPost {
    std::string text;
    bool important = false;  // the first argument of the post native: set for a problem
};

// The game's clock runs one game minute every two real seconds.
inline constexpr uint32_t kGameMsPerRealMs = 30;
inline constexpr uint32_t kGameDayMs = 24 * 3600 * 1000;

// The simulated game world behind the natives. Time moves it on: a
// transition's progress and a running clock follow the tick counter, read
// whenever a native runs or the world is read.
struct World {
    std::string persistentWeather;      // empty: none set
    std::string overrideWeather;        // empty: none
    std::string nextWeather = "CLEAR";  // the weather type the game is heading for
    // A change of weather over time, under way while transitionTo is not
    // empty: from the type the game headed for, to nextWeather, which
    // becomes the persistent weather at its end. The game heading elsewhere
    // ends it where it stands.
    std::string transitionFrom;
    std::string transitionTo;
    float transitionSeconds = 0;
    float transitionProgress = 0;  // 0 to 1
    uint32_t transitionStartTick = 0;
    // The time of day on the game's clock, in game milliseconds, and
    // whether the clock is paused.
    uint32_t clockMs = 12 * 3600 * 1000;
    bool clockPaused = false;
    // The wind as the game has it: its speed (the game keeps 0 to 12) and
    // the direction it comes from, in radians.
    float windSpeed = 2.0f;
    float windDirection = 0.0f;
    // The rain set by a script: -1 while the weather has its own.
    float rainLevel = -1.0f;
    // Set while a story mission runs (the mission scripts set it).
    bool missionFlag = false;
    int32_t playerHandle = 1;
    std::set<int32_t> entities{1};
    int32_t screenFadedOut = 0;
};

// "HH:MM" of the game's clock.
HOOK_HOST_API std::string ClockText(uint32_t clockMs);

// A native's hash as the game's natives are written: 0x and 16 upper-case
// hex digits.
HOOK_HOST_API std::string HashText(uint64_t hash);

// Loads a plug-in library; its entry registers its scripts. On failure
// returns false and describes why in *error.
HOOK_HOST_API bool LoadPlugin(const std::string& path, std::string* error = nullptr);
// Unloads the plug-in loaded last; its entry unregisters its scripts.
HOOK_HOST_API void UnloadPlugin();
// The address of an exported symbol of the plug-in loaded last, or null.
HOOK_HOST_API void* PluginSymbol(const std::string& name);
// Waits until the threads plug-ins started have ended, for a host about to
// exit: false when timeoutMs passed first. At once on Windows, which ends
// them with the process.
HOOK_HOST_API bool WaitForPluginThreads(uint32_t timeoutMs);

// Registers body as a script of a module of its own, as a plug-in would;
// returns that module handle.
HOOK_HOST_API HMODULE RegisterScript(std::function<void()> body);

// One game frame: each live script whose wait has passed runs until it
// calls scriptWait or returns.
HOOK_HOST_API void RunFrame();
HOOK_HOST_API uint64_t FrameNumber();

// Scripts registered and not unregistered, ended ones included.
HOOK_HOST_API size_t RegisteredScripts();
// Registered scripts whose function has not returned.
HOOK_HOST_API size_t LiveScripts();
// How many times any script was resumed.
HOOK_HOST_API uint64_t ScriptResumes();

HOOK_HOST_API std::vector<NativeCall> Calls();
// The calls recorded so far, which are then forgotten: a host that runs for
// hours reads them frame by frame instead of copying an ever longer list.
HOOK_HOST_API std::vector<NativeCall> TakeCalls();
// Native calls that did not run on a script fiber, among those still
// recorded: calls TakeCalls has handed over are no longer seen here.
HOOK_HOST_API std::vector<NativeCall> Violations();
// Unknown hashes, malformed calls, scriptWait off a fiber.
HOOK_HOST_API std::vector<std::string> Errors();
HOOK_HOST_API std::vector<DrawnText> DrawnThisFrame();
HOOK_HOST_API std::vector<FeedPost> Feed();

HOOK_HOST_API World GetWorld();
HOOK_HOST_API void EditWorld(const std::function<void(World&)>& edit);
// Puts the world back as a new game starts it.
HOOK_HOST_API void ResetWorld();

// For a host that measures what scripts' own code does: enter is called on
// a script's thread when its code starts or resumes (its body starts, or
// scriptWait or a native call returns into it), leave when it stops (it
// calls scriptWait or a native, or its body returns). The hook's own work
// for the script, recording natives included, lies outside. Null for both
// stops the calls.
HOOK_HOST_API void ObserveScriptCode(void (*enter)(), void (*leave)());

// The next call of the native with that hash throws std::runtime_error into
// its caller, after it is recorded. No native of the game throws: this
// stands in for any failure inside a script's loop, such as memory running
// out, which the simulated game could not cause otherwise. 0: none.
HOOK_HOST_API void ThrowFromNative(uint64_t hash);

// Forgets recorded calls, errors, text and feed. The world, scripts and
// loaded plug-ins stay.
HOOK_HOST_API void ResetRecords();

}  // namespace hook
