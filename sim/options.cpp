// Parsing skyloom-sim's command line.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "win_api.h"

namespace sim {
namespace {

// A whole number in decimal, or in hexadecimal after 0x when hex is allowed;
// nothing else in the text.
std::optional<int64_t> ParseNumber(const std::string& text, bool hex, int64_t min, int64_t max) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int base = 10;
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    // from_chars takes a leading minus; a number may only have one in decimal.
    if (first == last || (base == 16 && *first == '-')) return std::nullopt;
    int64_t value = 0;
    auto [end, failure] = std::from_chars(first, last, value, base);
    if (failure != std::errc() || end != last || value < min || value > max) return std::nullopt;
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// Why an option means nothing to the Windows build; one text per reason.
constexpr char kNoVirtualTime[] = "virtual time runs on Linux only; on Windows the tick counter is the system's";
constexpr char kNoInjectedKeys[] = "keys cannot be injected on Windows; press the chord yourself while it runs";
constexpr char kNoEmbeddedService[] = "it configures the embedded weather service, which runs on Linux only";

enum class Id {
    Help,
    Dir,
    SampleSettings,
    Plugin,
    Diagnostic,
    Seconds,
    FrameMs,
    GameWeather,
    PlayerHandle,
    ScreenFaded,
    Trace,
    StartTick,
    StartTime,
    Realtime,
    Key,
    DemoToggles,
    WeatherService,
    UnknownLocation,
};

struct OptionRow {
    Id id;
    const char* name;
    const char* value;  // what follows the name; null for a switch
    // The --help text; each '\n' starts a line of its own. Null: not listed.
    const char* help;
    // Null: the Windows build takes it as Linux does. Otherwise the reason
    // it refuses the option, which it also leaves out of --help.
    const char* notOnWindows = nullptr;
    // Where the Windows build reads or explains it differently.
    const char* windowsValue = nullptr;
    const char* windowsHelp = nullptr;
};

// Every option, once: the parser, --help and the Windows build's refusals
// are all made from this table, in this order.
const OptionRow kOptions[] = {
    {Id::Help, "--help", nullptr, nullptr},
    {Id::Help, "-h", nullptr, nullptr},
    {Id::Dir, "--dir", "DIR", "the game's working directory, with Skyloom.xml (default: .)"},
    {Id::SampleSettings, "--sample-settings", nullptr, "copy the sample Skyloom.xml into DIR when it has none"},
    {Id::Plugin, "--plugin", "PATH", "the plug-in to load (default: the plain build beside skyloom-sim)"},
    {Id::Diagnostic, "--diagnostic", nullptr, "load the diagnostic build beside skyloom-sim instead"},
    {Id::Seconds, "--seconds", "S", "run S seconds of game time, then unload and end\n(default: until Ctrl-C)"},
    {Id::FrameMs, "--frame-ms", "N", "game time per frame (default: 16)"},
    {Id::GameWeather, "--game-weather", "T:NAME", "at T ms the game moves on to weather type NAME by itself"},
    {Id::PlayerHandle, "--player-handle", "H", "the player character's handle (default: 1)"},
    {Id::ScreenFaded, "--screen-faded", "N", "what the game answers when asked if the screen is faded out"},
    {Id::Trace, "--trace", "FILE", "write every event as one JSON object a line"},
    {Id::StartTick, "--start-tick", "T", "the tick counter when the game starts (default: 600000)", kNoVirtualTime},
    {Id::StartTime, "--start-time", "DATE",
     "the computer's local date and time when the game starts,\n"
     "as 2026-06-21T12:00:00 (the default); it moves on with game\n"
     "time, for the log's time stamps and the service's times",
     kNoVirtualTime},
    {Id::Realtime, "--realtime", nullptr,
     "frames follow the wall clock; without it game time is\n"
     "virtual: frames run as fast as they can and each waits\n"
     "for the plug-in's weather fetch to finish",
     nullptr, nullptr, "accepted; the Windows build always runs in real time"},
    {Id::Key, "--key", "T:VK:down|up",
     "press or release virtual-key code VK at T ms of game time\n(decimal or 0x hex; repeatable)", kNoInjectedKeys},
    {Id::DemoToggles, "--demo-toggles", nullptr, "press Ctrl+W, the sample settings' chord, at 5 s and 10 s",
     kNoInjectedKeys},
    {Id::WeatherService, "--weather-service", "embedded|live|URL",
     "embedded (default): a weather service inside skyloom-sim\n"
     "whose weather moves through the game's types, one every 2\n"
     "game minutes; live: the real service; URL: through that\n"
     "HTTP proxy",
     nullptr, "live|URL",
     "live (default): the real service; URL: through that HTTP\n"
     "proxy. Press the chord yourself to toggle the plug-in."},
    {Id::UnknownLocation, "--unknown-location", "NAME",
     "the embedded service does not know NAME (repeatable);\n"
     "it never knows a place without a letter in its name.\n"
     "It refuses an API key that is not 32 hexadecimal digits.",
     kNoEmbeddedService},
};

const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

class Parser {
public:
    Parser(const std::vector<std::string>& args, Target target) : args_(args), target_(target) {}

    std::optional<Options> Run(std::string* error) {
        if (target_ == Target::Windows) {
            options_.realtime = true;
            options_.service = ServiceMode::Live;
        }
        for (index_ = 0; index_ < args_.size() && error_.empty(); ++index_) Option(args_[index_]);
        if (error_.empty()) CheckCombination();
        if (!error_.empty()) {
            *error = error_;
            return std::nullopt;
        }
        auto byTime = [](const auto& a, const auto& b) { return a.atMs < b.atMs; };
        std::stable_sort(options_.keys.begin(), options_.keys.end(), byTime);
        std::stable_sort(options_.gameWeather.begin(), options_.gameWeather.end(), byTime);
        return options_;
    }

private:
    void Option(const std::string& name) {
        const OptionRow* option = FindOption(name);
        if (option == nullptr) {
            Fail(name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument \"" + name + "\"");
            return;
        }
        if (option->id == Id::StartTick || option->id == Id::StartTime) virtualClockGiven_ = option->name;
        if (target_ == Target::Windows && option->notOnWindows != nullptr) {
            Fail(name + " is not available on Windows: " + option->notOnWindows);
            return;
        }
        std::string value;
        if (option->value != nullptr) {
            if (index_ + 1 >= args_.size()) {
                Fail(name + " needs a value");
                return;
            }
            value = args_[++index_];
        }
        Apply(*option, value);
    }

    void Apply(const OptionRow& option, const std::string& value) {
        const std::string name = option.name;
        switch (option.id) {
            case Id::Help:
                options_.help = true;
                break;
            case Id::Dir:
                options_.dir = value;
                break;
            case Id::SampleSettings:
                options_.sampleSettings = true;
                break;
            case Id::Plugin:
                options_.plugin = value;
                break;
            case Id::Diagnostic:
                options_.diagnostic = true;
                break;
            case Id::Seconds:
                if (auto n =
                        Number(name, value, false, 1, std::numeric_limits<uint32_t>::max(), "whole seconds from 1"))
                    options_.seconds = static_cast<uint64_t>(*n);
                break;
            case Id::FrameMs:
                if (auto n = Number(name, value, false, 1, 1000, "milliseconds from 1 to 1000"))
                    options_.frameMs = static_cast<uint32_t>(*n);
                break;
            case Id::GameWeather:
                GameWeather(value);
                break;
            case Id::PlayerHandle:
                if (auto n = Number(name, value, true, INT32_MIN, INT32_MAX, "a 32-bit handle"))
                    options_.playerHandle = static_cast<int32_t>(*n);
                break;
            case Id::ScreenFaded:
                if (auto n = Number(name, value, true, INT32_MIN, INT32_MAX, "a 32-bit answer"))
                    options_.screenFadedOut = static_cast<int32_t>(*n);
                break;
            case Id::Trace:
                options_.trace = value;
                break;
            case Id::StartTick:
                if (auto n = Number(name, value, true, 0, std::numeric_limits<uint32_t>::max(),
                                    "a tick from 0 to 0xFFFFFFFF"))
                    options_.startTick = static_cast<uint32_t>(*n);
                break;
            case Id::StartTime:
                StartTime(value);
                break;
            case Id::Realtime:
                options_.realtime = true;
                break;
            case Id::Key:
                Key(value);
                break;
            case Id::DemoToggles:
                for (const KeyEvent& key : DemoToggles()) options_.keys.push_back(key);
                break;
            case Id::WeatherService:
                Service(value);
                break;
            case Id::UnknownLocation:
                UnknownLocation(value);
                break;
        }
    }

    void CheckCombination() {
        if (options_.realtime && !virtualClockGiven_.empty() && target_ == Target::Linux)
            Fail(virtualClockGiven_ + " sets virtual time; with --realtime the clocks are the system's");
        else if (!options_.unknownLocations.empty() && options_.service != ServiceMode::Embedded)
            Fail("--unknown-location configures the embedded weather service, which this run does not use");
    }

    std::optional<int64_t> Number(const std::string& name, const std::string& text, bool hex, int64_t min, int64_t max,
                                  const char* wanted) {
        auto value = ParseNumber(text, hex, min, max);
        if (!value) Fail(name + " wants " + wanted + ", not \"" + text + "\"");
        return value;
    }

    // T:VK:down or T:VK:up.
    void Key(const std::string& text) {
        auto parts = Split(text, ':');
        std::optional<int64_t> at, vKey;
        if (parts.size() == 3) {
            at = ParseNumber(parts[0], false, 0, INT64_MAX);
            vKey = ParseNumber(parts[1], true, 1, 255);
        }
        if (!at || !vKey || (parts[2] != "down" && parts[2] != "up")) {
            Fail("--key wants TIME_MS:VK:down or TIME_MS:VK:up with VK from 1 to 255 (e.g. 5000:0x57:down), not \"" +
                 text + "\"");
            return;
        }
        options_.keys.push_back({static_cast<uint64_t>(*at), static_cast<int>(*vKey), parts[2] == "down"});
    }

    // T:NAME, the name as the game's weather types are written.
    void GameWeather(const std::string& text) {
        size_t colon = text.find(':');
        std::optional<int64_t> at;
        std::string name;
        if (colon != std::string::npos) {
            at = ParseNumber(text.substr(0, colon), false, 0, INT64_MAX);
            name = text.substr(colon + 1);
        }
        bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(),
                                                   [](unsigned char c) { return std::isalnum(c) || c == '_'; });
        if (!at || !nameOk) {
            Fail("--game-weather wants TIME_MS:NAME with a weather type such as CLEAR, not \"" + text + "\"");
            return;
        }
        // The game matches weather type names whatever their case.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        options_.gameWeather.push_back({static_cast<uint64_t>(*at), name});
    }

    void Service(const std::string& text) {
        if (text == "embedded") {
            if (target_ == Target::Linux)
                options_.service = ServiceMode::Embedded;
            else
                Fail(
                    "--weather-service embedded is not available on Windows: use --weather-service live, or the URL "
                    "of an HTTP proxy that answers instead");
        } else if (text == "live") {
            options_.service = ServiceMode::Live;
        } else if (text.rfind("http://", 0) == 0 && text.size() > 7) {
            options_.service = ServiceMode::Proxy;
            options_.proxyUrl = text;
        } else {
            Fail("--weather-service wants embedded, live or an HTTP proxy URL such as http://127.0.0.1:8080, not \"" +
                 text + "\"");
        }
    }

    // YYYY-MM-DDTHH:MM:SS, each field in its range.
    void StartTime(const std::string& text) {
        LocalTime time;
        int* fields[] = {&time.year, &time.month, &time.day, &time.hour, &time.minute, &time.second};
        const char separators[] = "--T::";
        const int limits[][2] = {{1970, 2999}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};
        const size_t widths[] = {4, 2, 2, 2, 2, 2};
        size_t at = 0;
        bool ok = text.size() == 19;
        for (size_t i = 0; ok && i < 6; ++i) {
            auto value = ParseNumber(text.substr(at, widths[i]), false, limits[i][0], limits[i][1]);
            ok = value.has_value() && (i == 5 || text[at + widths[i]] == separators[i]);
            if (ok) *fields[i] = static_cast<int>(*value);
            at += widths[i] + 1;
        }
        if (!ok)
            Fail("--start-time wants a local date and time as 2026-06-21T12:00:00, not \"" + text + "\"");
        else
            options_.startTime = time;
    }

    void UnknownLocation(const std::string& text) {
        if (text.empty())
            Fail("--unknown-location needs a place name");
        else
            options_.unknownLocations.push_back(text);
    }

    void Fail(const std::string& message) {
        if (error_.empty()) error_ = message;
    }

    const std::vector<std::string>& args_;
    Target target_;
    size_t index_ = 0;
    Options options_;
    std::string virtualClockGiven_;  // the option that set one of the virtual clocks
    std::string error_;
};

}  // namespace

std::vector<KeyEvent> DemoToggles() {
    std::vector<KeyEvent> keys;
    for (uint64_t at : {5000u, 10000u}) {
        keys.push_back({at, VK_CONTROL, true});
        keys.push_back({at, 'W', true});
        keys.push_back({at + 100, 'W', false});
        keys.push_back({at + 200, VK_CONTROL, false});
    }
    return keys;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, Target target, std::string* error) {
    return Parser(args, target).Run(error);
}

std::string Usage(Target target) {
    const bool windows = target == Target::Windows;
    std::string text =
        "usage: skyloom-sim [options]\n"
        "Runs the Skyloom plug-in inside a simulated game and shows what a player sees:\n"
        "the game's weather, the status text, the feed, and the lines of Skyloom.log.\n"
        "\n";
    constexpr size_t kColumn = 27;  // where the explanations start
    for (const OptionRow& option : kOptions) {
        if (option.help == nullptr || (windows && option.notOnWindows != nullptr)) continue;
        const char* value = windows && option.windowsValue != nullptr ? option.windowsValue : option.value;
        const char* help = windows && option.windowsHelp != nullptr ? option.windowsHelp : option.help;
        std::string line = std::string("  ") + option.name + (value != nullptr ? std::string(" ") + value : "");
        // A long name and value get the explanation on the lines below.
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
        for (const char* c = help; *c != '\0'; ++c)
            line += *c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *c);
        text += line + "\n";
    }
    text +=
        "\n"
        "Exit status: 0 after a normal run, 1 when it cannot run (no Skyloom.xml, the plug-in\n"
        "does not load), 2 for a mistake in the options, 3 when the plug-in calls an unknown\n"
        "native, calls a native off its script fiber or otherwise misuses the script hook.\n";
    return text;
}

}  // namespace sim
