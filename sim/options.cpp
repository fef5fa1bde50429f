// Reading skyloom-sim's command line, with CLI11 (programs/command_line.h).
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "command_line.h"
#include "win_api.h"

namespace sim {
namespace {

// A whole number in decimal, or in hexadecimal after 0x when hex is allowed;
// nothing else in the text.
std::optional<int64_t> ParseNumber(const std::string& text, bool hex, int64_t min, int64_t max) {
    // Examples: "0x1F" with hex allowed gives 31. "-5" with min 0 gives nothing. "+5" gives
    // nothing, because from_chars takes no plus sign.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int base = 10;
    // The prefix counts only when digits follow it. "0x" alone stays decimal, the parse stops at
    // the x, and the text is refused.
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    // from_chars takes a leading minus; a number may only have one in decimal.
    if (first == last || (base == 16 && *first == '-')) return std::nullopt;
    int64_t value = 0;
    auto [end, failure] = std::from_chars(first, last, value, base);
    // end != last refuses trailing text such as "12ms". A number too large for int64_t gives a
    // failure code instead of a value.
    if (failure != std::errc() || end != last || value < min || value > max) return std::nullopt;
    return value;
}

// There is always at least one part, and separators next to each other or at the ends give empty
// parts. For example, "5000::up" gives "5000", "" and "up".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        // When at is npos, the length npos - from still reaches past the end, so substr takes the
        // rest of the text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// Why an option means nothing to the Windows build; one text per reason.
constexpr char kNoVirtualTime[] = "virtual time runs on Linux only; on Windows the tick counter is the system's";
constexpr char kNoInjectedKeys[] = "keys cannot be injected on Windows; press the chord yourself while it runs";
constexpr char kNoEmbeddedService[] = "it configures the embedded weather service, which runs on Linux only";
constexpr char kNoTestCa[] =
    "under Wine a CA is trusted through the prefix's Root store, on Windows through the system's";

constexpr char kProgram[] = "skyloom-sim";
// The last line's break makes a blank line before the usage line.
constexpr char kDescription[] =
    "Runs the Skyloom plug-in inside a simulated game and shows what a player sees:\n"
    "the game's weather, the status text, the feed, and the lines of Skyloom.log.\n";
// The statuses listed here are the ones main and Run return.
constexpr char kFooter[] =
    "Exit status: 0 after a normal run, 1 when it cannot run (no Skyloom.xml, the plug-in\n"
    "does not load), 2 for a mistake in the options, 3 when the plug-in calls an unknown\n"
    "native, calls a native off its script fiber or otherwise misuses the script hook.";

using programs::CommandLine;
using programs::Refuse;

// Reads the options for one build into an Options. Define makes the parser,
// --help and the Windows build's refusals alike, in --help's order.
class Reader {
public:
    // The Windows build starts in real time with the live service, having neither a virtual clock
    // nor an embedded service. --weather-service may still change it to a proxy URL.
    explicit Reader(Target target) : target_(target) {
        if (target_ == Target::Windows) {
            options_.realtime = true;
            options_.service = ServiceMode::Live;
        }
    }

    // Each callback writes into options_ as its option is read. Checks that depend on several
    // options wait for Finish, since options may come in any order.
    void Define(CommandLine& line) {
        const bool windows = target_ == Target::Windows;
        line.Switch("-h,--help", "show these options and end", [this] { options_.help = true; });
        line.Value("--dir", "DIR", "the game's working directory, with Skyloom.xml (default: .)",
                   [this](const std::string& value) { options_.dir = value; });
        line.Switch("--sample-settings", "copy the sample Skyloom.xml into DIR when it has none",
                    [this] { options_.sampleSettings = true; });
        line.Value("--sample-setting", "NAME=VALUE",
                   "--sample-settings, with the copy's element NAME set to VALUE\n"
                   "(repeatable; a Skyloom.xml already in DIR stays as it is)",
                   [this](const std::string& value) { SampleSetting(value); });
        line.Value("--plugin", "PATH", "the plug-in to load (default: the plain build beside skyloom-sim)",
                   [this](const std::string& value) { options_.plugin = value; });
        line.Switch("--diagnostic", "load the diagnostic build beside skyloom-sim instead",
                    [this] { options_.diagnostic = true; });
        line.Value("--seconds", "S", "run S seconds of game time, then unload and end\n(default: until Ctrl-C)",
                   [this](const std::string& value) {
                       // From 1 up to the largest 32-bit count, stored as 64 bits so that seconds
                       // * 1000 in the frame loop does not overflow.
                       options_.seconds = static_cast<uint64_t>(Number(
                           "--seconds", value, false, 1, std::numeric_limits<uint32_t>::max(), "whole seconds from 1"));
                   });
        line.Value("--frame-ms", "N", "game time per frame (default: 16)", [this](const std::string& value) {
            // 1 to 1000 ms, so each frame moves game time on and a frame never spans more than a
            // second.
            options_.frameMs =
                static_cast<uint32_t>(Number("--frame-ms", value, false, 1, 1000, "milliseconds from 1 to 1000"));
        });
        line.Value("--game-weather", "T:NAME", "at T ms the game moves on to weather type NAME by itself",
                   [this](const std::string& value) { GameWeather(value); });
        line.Value("--mission", "FROM:TO[:NAME]",
                   "a story mission runs from FROM to TO ms of game time: the\n"
                   "game's mission flag is set meanwhile, and with NAME the\n"
                   "mission sets that weather at once at FROM (repeatable)",
                   [this](const std::string& value) { Mission(value); });
        line.Value("--rival-weather", "FROM:EVERY:NAME",
                   "from FROM ms on, another script sets weather NAME at once\n"
                   "every EVERY ms, as a trainer's weather freeze does",
                   [this](const std::string& value) { Rival(value); });
        line.Value("--player-handle", "H", "the player character's handle (default: 1)",
                   [this](const std::string& value) {
                       // Hex is allowed but cannot carry a minus, so hex handles reach only
                       // 0x7FFFFFFF; 0xFFFFFFFF is refused as out of range. Negative handles are
                       // written in decimal.
                       options_.playerHandle = static_cast<int32_t>(
                           Number("--player-handle", value, true, INT32_MIN, INT32_MAX, "a 32-bit handle"));
                   });
        line.Value("--screen-faded", "N", "what the game answers when asked if the screen is faded out",
                   [this](const std::string& value) {
                       options_.screenFadedOut = static_cast<int32_t>(
                           Number("--screen-faded", value, true, INT32_MIN, INT32_MAX, "a 32-bit answer"));
                   });
        line.Value("--trace", "FILE", "write every event as one JSON object a line",
                   [this](const std::string& value) { options_.trace = value; });
        if (!RefusedOnWindows(line, "--start-tick", kNoVirtualTime))
            line.Value("--start-tick", "T", "the tick counter when the game starts (default: 600000)",
                       [this](const std::string& value) {
                           // Remembered so Finish can refuse the option beside --realtime; the
                           // last clock option given names the error.
                           virtualClockGiven_ = "--start-tick";
                           options_.startTick = static_cast<uint32_t>(Number("--start-tick", value, true, 0,
                                                                             std::numeric_limits<uint32_t>::max(),
                                                                             "a tick from 0 to 0xFFFFFFFF"));
                       });
        if (!RefusedOnWindows(line, "--start-time", kNoVirtualTime))
            line.Value("--start-time", "DATE",
                       "the computer's local date and time when the game starts,\n"
                       "as 2026-06-21T12:00:00 (the default); it moves on with game\n"
                       "time, for the log's time stamps and the service's times",
                       [this](const std::string& value) {
                           virtualClockGiven_ = "--start-time";
                           StartTime(value);
                       });
        line.Switch("--realtime",
                    windows ? "accepted; the Windows build always runs in real time"
                            : "frames follow the wall clock; without it game time is\n"
                              "virtual: frames run as fast as they can and each waits\n"
                              "for the plug-in's weather fetch to end (with a live or\n"
                              "URL service 5 s at most)",
                    [this] { options_.realtime = true; });
        if (!RefusedOnWindows(line, "--key", kNoInjectedKeys))
            line.Value("--key", "T:VK:down|up",
                       "press or release virtual-key code VK at T ms of game time\n(decimal or 0x hex; repeatable)",
                       [this](const std::string& value) { Key(value); });
        if (!RefusedOnWindows(line, "--demo-toggles", kNoInjectedKeys))
            line.Switch("--demo-toggles", "press Ctrl+W, the sample settings' chord, at 5 s and 10 s", [this] {
                // Appended in time order; Finish's stable sort then merges them with any --key
                // events.
                for (const KeyEvent& key : DemoToggles()) options_.keys.push_back(key);
            });
        line.Value("--weather-service", windows ? "live|URL" : "embedded|live|URL",
                   windows ? "live (default): the real service; URL: through that HTTP\n"
                             "proxy. Press the chord yourself to toggle the plug-in."
                           : "embedded (default): a weather service inside skyloom-sim\n"
                             "whose weather moves through the game's types, one every 2\n"
                             "game minutes; live: the real service; URL: through that\n"
                             "HTTP proxy",
                   [this](const std::string& value) { Service(value); });
        if (!RefusedOnWindows(line, "--trust-ca", kNoTestCa))
            line.Value("--trust-ca", "FILE",
                       "trust the CA certificates in FILE (PEM) besides the system's,\n"
                       "for a weather service at a proxy URL that serves HTTPS with a\n"
                       "test CA (skyloom-weather-service --ca-pem FILE)",
                       [this](const std::string& value) { options_.trustCa = value; });
        if (!RefusedOnWindows(line, "--unknown-location", kNoEmbeddedService))
            line.Value("--unknown-location", "NAME",
                       "the embedded service does not know the name NAME\n"
                       "(repeatable); it never knows a name without a letter,\n"
                       "answers any coordinates on the Earth, and knows the city\n"
                       "ids of its own table.\n"
                       "It refuses an API key that is not 32 hexadecimal digits.",
                       [this](const std::string& value) { UnknownLocation(value); });
        if (!RefusedOnWindows(line, "--utc-offset", kNoEmbeddedService))
            line.Value("--utc-offset", "+HH:MM",
                       "the embedded service puts every place at this offset from\n"
                       "UTC (e.g. +05:45 or -05:00), in place of its own: London\n"
                       "+00:00, Tokyo +09:00, +00:00 for a name it has no row for",
                       [this](const std::string& value) { UtcOffset(value); });
    }

    // After every option was read: what they ask for together, or the mistake in *error.
    std::optional<Options> Finish(std::string* error) {
        // On Linux, --realtime uses the system's clocks, so a virtual start tick or start time
        // would have no effect.
        if (options_.realtime && !virtualClockGiven_.empty() && target_ == Target::Linux) {
            *error = virtualClockGiven_ + " sets virtual time; with --realtime the clocks are the system's";
            return std::nullopt;
        }
        // When both --utc-offset and --unknown-location are given, the error names --utc-offset.
        if ((!options_.unknownLocations.empty() || options_.utcOffset) && options_.service != ServiceMode::Embedded) {
            *error = std::string(options_.utcOffset ? "--utc-offset" : "--unknown-location") +
                     " configures the embedded weather service, which this run does not use";
            return std::nullopt;
        }
        // The CA matters only for a proxy URL; the embedded and live services never use it.
        if (!options_.trustCa.empty() && options_.service != ServiceMode::Proxy) {
            *error = "--trust-ca is for a weather service at a proxy URL, which this run does not use";
            return std::nullopt;
        }
        // The stable sorts keep events with equal times in the order they were given, so Ctrl down
        // before W down at 5000 stays first. The frame loop walks these lists by index and stops
        // at the first event not yet due, which needs time order.
        auto byTime = [](const auto& a, const auto& b) { return a.atMs < b.atMs; };
        std::stable_sort(options_.keys.begin(), options_.keys.end(), byTime);
        std::stable_sort(options_.gameWeather.begin(), options_.gameWeather.end(), byTime);
        std::stable_sort(options_.missions.begin(), options_.missions.end(),
                         [](const MissionSpan& a, const MissionSpan& b) { return a.fromMs < b.fromMs; });
        return options_;
    }

private:
    // On Windows, an option the build has no use for: refused there
    // whatever follows it, and left out of --help.
    bool RefusedOnWindows(CommandLine& line, const char* name, const char* reason) {
        // On Linux nothing is registered here, and the caller defines the real option.
        if (target_ != Target::Windows) return false;
        std::string mistake = std::string(name) + " is not available on Windows: " + reason;
        // A switch, so the refusal comes before any complaint about its value.
        line.Switch(name, "", [mistake] { Refuse(mistake); })->group("");
        return true;
    }

    // wanted names the accepted form in the message. For example, --frame-ms 0 gives: --frame-ms
    // wants milliseconds from 1 to 1000, not "0".
    static int64_t Number(const std::string& name, const std::string& text, bool hex, int64_t min, int64_t max,
                          const char* wanted) {
        auto value = ParseNumber(text, hex, min, max);
        if (!value) Refuse(name + " wants " + wanted + ", not \"" + text + "\"");
        return *value;
    }

    // T:VK:down or T:VK:up.
    void Key(const std::string& text) {
        // For example, "5000:0x57:down" gives a press of key 87 at 5000 ms.
        auto parts = Split(text, ':');
        std::optional<int64_t> at, vKey;
        if (parts.size() == 3) {
            at = ParseNumber(parts[0], false, 0, INT64_MAX);
            vKey = ParseNumber(parts[1], true, 1, 255);
        }
        // parts[2] is read only when at and vKey are set, which happens only with exactly three
        // parts.
        if (!at || !vKey || (parts[2] != "down" && parts[2] != "up"))
            Refuse("--key wants TIME_MS:VK:down or TIME_MS:VK:up with VK from 1 to 255 (e.g. 5000:0x57:down), not \"" +
                   text + "\"");
        options_.keys.push_back({static_cast<uint64_t>(*at), static_cast<int>(*vKey), parts[2] == "down"});
    }

    // A weather type's name as the game matches it, whatever its case; empty
    // when it is no name.
    static std::string WeatherTypeName(std::string name) {
        // "smog" becomes "SMOG". "light rain" has a space and gives "", which every caller
        // refuses.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
            return "";
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    // FROM:TO or FROM:TO:NAME, FROM before TO.
    void Mission(const std::string& text) {
        // "30000:90000:SMOG" gives a span from 30000 to 90000 ms with SMOG. With two parts the
        // name stays empty, and the mission sets no weather.
        auto parts = Split(text, ':');
        std::optional<int64_t> from, to;
        std::string name;
        if (parts.size() == 2 || parts.size() == 3) {
            from = ParseNumber(parts[0], false, 0, INT64_MAX);
            to = ParseNumber(parts[1], false, 0, INT64_MAX);
            if (parts.size() == 3) name = WeatherTypeName(parts[2]);
        }
        // TO must exceed FROM, so "30000:30000" is refused. A third part that is no weather name
        // is refused too, rather than taken as no weather.
        if (!from || !to || *to <= *from || (parts.size() == 3 && name.empty()))
            Refuse(
                "--mission wants FROM_MS:TO_MS or FROM_MS:TO_MS:NAME, FROM before TO, with a weather type such as "
                "SMOG (e.g. 30000:90000:SMOG), not \"" +
                text + "\"");
        options_.missions.push_back({static_cast<uint64_t>(*from), static_cast<uint64_t>(*to), name});
    }

    // FROM:EVERY:NAME, EVERY from 1 ms.
    void Rival(const std::string& text) {
        // EVERY must be at least 1 because the frame loop steps the next set time on by EVERY
        // until it passes now.
        auto parts = Split(text, ':');
        std::optional<int64_t> from, every;
        std::string name;
        if (parts.size() == 3) {
            from = ParseNumber(parts[0], false, 0, INT64_MAX);
            every = ParseNumber(parts[1], false, 1, INT64_MAX);
            name = WeatherTypeName(parts[2]);
        }
        if (!from || !every || name.empty())
            Refuse(
                "--rival-weather wants FROM_MS:EVERY_MS:NAME with EVERY from 1 and a weather type such as CLEAR "
                "(e.g. 20000:16:CLEAR), not \"" +
                text + "\"");
        // There is one rival, so a later --rival-weather replaces an earlier one.
        options_.rival = RivalWeather{static_cast<uint64_t>(*from), static_cast<uint64_t>(*every), name};
    }

    // T:NAME, the name as the game's weather types are written.
    void GameWeather(const std::string& text) {
        // Only the first colon splits the text. Any later colon stays in the name and fails in
        // WeatherTypeName.
        size_t colon = text.find(':');
        std::optional<int64_t> at;
        std::string name;
        if (colon != std::string::npos) {
            at = ParseNumber(text.substr(0, colon), false, 0, INT64_MAX);
            name = text.substr(colon + 1);
        }
        // Without a colon, at stays empty and the text is refused.
        name = WeatherTypeName(name);
        if (!at || name.empty())
            Refuse("--game-weather wants TIME_MS:NAME with a weather type such as CLEAR, not \"" + text + "\"");
        options_.gameWeather.push_back({static_cast<uint64_t>(*at), name});
    }

    void Service(const std::string& text) {
        if (text == "embedded") {
            if (target_ == Target::Windows)
                Refuse(
                    "--weather-service embedded is not available on Windows: use --weather-service live, or the URL "
                    "of an HTTP proxy that answers instead");
            options_.service = ServiceMode::Embedded;
        } else if (text == "live") {
            options_.service = ServiceMode::Live;
        } else if (text.rfind("http://", 0) == 0 && text.size() > 7) {
            options_.service = ServiceMode::Proxy;
            options_.proxyUrl = text;
        } else {
            Refuse("--weather-service wants embedded, live or an HTTP proxy URL such as http://127.0.0.1:8080, not \"" +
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
        // The length is checked first, so every substr and separator index below stays inside the
        // text.
        bool ok = text.size() == 19;
        // For "2026-06-21T12:00:00" the fields start at 0, 5, 8, 11, 14 and 17. Each field but the
        // last must be followed by its separator, "-", "-", "T", ":" and ":" in turn.
        for (size_t i = 0; ok && i < 6; ++i) {
            auto value = ParseNumber(text.substr(at, widths[i]), false, limits[i][0], limits[i][1]);
            ok = value.has_value() && (i == 5 || text[at + widths[i]] == separators[i]);
            if (ok) *fields[i] = static_cast<int>(*value);
            at += widths[i] + 1;
        }
        if (!ok) Refuse("--start-time wants a local date and time as 2026-06-21T12:00:00, not \"" + text + "\"");
        options_.startTime = time;
    }

    // NAME=VALUE, NAME an element's name as Skyloom.xml writes them.
    void SampleSetting(const std::string& text) {
        const size_t equals = text.find('=');
        // Without '=', name is the whole text and is refused below, before text.substr(equals + 1)
        // is ever reached.
        const std::string name = text.substr(0, equals);
        // Only uppercase letters and underscores are accepted, so digits or lowercase in the name
        // are refused. The value after the first '=' may be empty or hold more '='.
        const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(),
                                                         [](unsigned char c) { return std::isupper(c) || c == '_'; });
        if (equals == std::string::npos || !nameOk)
            Refuse("--sample-setting wants an element and its value such as SYNC_CLOCK=1, not \"" + text + "\"");
        // Each change also turns on --sample-settings.
        options_.sampleSettings = true;
        options_.sampleChanges.emplace_back(name, text.substr(equals + 1));
    }

    // +HH:MM or -HH:MM, within the offsets places have.
    void UtcOffset(const std::string& text) {
        std::optional<int64_t> hours, minutes;
        if (text.size() == 6 && (text[0] == '+' || text[0] == '-') && text[3] == ':') {
            hours = ParseNumber(text.substr(1, 2), false, 0, 14);
            minutes = ParseNumber(text.substr(4, 2), false, 0, 59);
        }
        // The total is capped at 14 hours. For example, +14:00 gives 840 minutes and is accepted,
        // while +14:01 gives 841 and is refused.
        if (!hours || !minutes || *hours * 60 + *minutes > 14 * 60)
            Refuse("--utc-offset wants +HH:MM or -HH:MM from -14:00 to +14:00, such as +05:45, not \"" + text + "\"");
        // +05:45 gives (5 * 60 + 45) * 60 = 20700 seconds; a leading '-' makes it -20700.
        const int32_t seconds = static_cast<int32_t>((*hours * 60 + *minutes) * 60);
        options_.utcOffset = text[0] == '-' ? -seconds : seconds;
    }

    void UnknownLocation(const std::string& text) {
        // Only an empty name is refused; repeats are kept as given.
        if (text.empty()) Refuse("--unknown-location needs a place name");
        options_.unknownLocations.push_back(text);
    }

    const Target target_;
    Options options_;
    std::string virtualClockGiven_;  // the option that set one of the virtual clocks
};

}  // namespace

// At 5 s and at 10 s: Ctrl down and W down at the same moment, W up 100 ms later, and Ctrl up 200
// ms later. Pushing them in this order, with the stable sort, keeps Ctrl down before W down.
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

// A fresh Reader and CommandLine on each call, so no state carries over. Mistakes in single
// options come first, then Finish's checks across options.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, Target target, std::string* error) {
    Reader reader(target);
    CommandLine line(kProgram, kDescription, kFooter);
    reader.Define(line);
    if (std::string mistake = line.Parse(args); !mistake.empty()) {
        *error = mistake;
        return std::nullopt;
    }
    return reader.Finish(error);
}

// Builds the same definitions as ParseOptions, so --help lists what is parsed, in the same order,
// less the hidden Windows refusals.
std::string Usage(Target target) {
    Reader reader(target);
    CommandLine line(kProgram, kDescription, kFooter);
    reader.Define(line);
    return line.Help();
}

}  // namespace sim
