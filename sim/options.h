// skyloom-sim's command line: what to run, for how long, what the player and
// the game do meanwhile, and where the weather comes from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os.h"

namespace sim {

// The build the options are read for: the Windows one has no virtual time,
// no injected keys and no embedded weather service.
using Target = os::Target;

enum class ServiceMode {
    Embedded,  // a weather service inside skyloom-sim, reached as the HTTP proxy
    Live,      // the network as the environment has it
    Proxy,     // every request through the HTTP proxy at Options::proxyUrl
};

// A key pressed or released at a moment of game time.
struct KeyEvent {
    uint64_t atMs = 0;
    int vKey = 0;
    bool down = false;
};

// The game leaving the applied weather for another at a moment of game time.
struct GameWeatherEvent {
    uint64_t atMs = 0;
    std::string name;
};

// A story mission from fromMs up to toMs of game time: the game's mission
// flag is set meanwhile, and with a weather the mission sets it at once as
// it starts.
struct MissionSpan {
    uint64_t fromMs = 0, toMs = 0;
    std::string weather;  // empty: the mission leaves the weather as it is
};

// Another script that sets weather `name` at once every everyMs from fromMs
// on, as a trainer's weather freeze does.
struct RivalWeather {
    uint64_t fromMs = 0, everyMs = 0;
    std::string name;
};

// A local date and time, as the computer's clock shows it.
struct LocalTime {
    int year = 2026, month = 6, day = 21, hour = 12, minute = 0, second = 0;
    bool operator==(const LocalTime&) const = default;
};

struct Options {
    std::filesystem::path dir = ".";  // the game's working directory
    std::filesystem::path plugin;     // empty: the build beside the program
    bool diagnostic = false;          // that build's diagnostic variant
    std::optional<uint64_t> seconds;  // game time to run; none: until interrupted
    uint32_t frameMs = 16;
    uint32_t startTick = 600000;
    // The calendar when the game starts, on virtual time; it moves with game
    // time, so the log's stamps are the same in every run of the same options.
    LocalTime startTime;
    bool realtime = false;
    std::vector<KeyEvent> keys;                 // in time order
    std::vector<GameWeatherEvent> gameWeather;  // in time order
    std::vector<MissionSpan> missions;          // in time order
    std::optional<RivalWeather> rival;
    std::optional<int32_t> playerHandle;
    std::optional<int32_t> screenFadedOut;
    ServiceMode service = ServiceMode::Embedded;
    std::string proxyUrl;
    // A file of CA certificates (PEM) the WinInet stand-in trusts besides
    // the system's, for a proxy that serves HTTPS with a test CA; Linux only.
    std::filesystem::path trustCa;
    std::vector<std::string> unknownLocations;
    // Every place's offset from UTC in the embedded service's replies, in
    // place of its own.
    std::optional<int32_t> utcOffset;
    std::filesystem::path trace;  // empty: no trace
    bool sampleSettings = false;
    // Elements whose value the copied sample has changed: name, value.
    std::vector<std::pair<std::string, std::string>> sampleChanges;
    bool help = false;
};

// The chord of the sample settings (Ctrl+W), pressed at 5 s and 10 s.
std::vector<KeyEvent> DemoToggles();

// Reads args (without the program name). On a mistake returns nothing and
// says what is wrong in *error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, Target target, std::string* error);

std::string Usage(Target target);

}  // namespace sim
