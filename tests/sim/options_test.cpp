// skyloom-sim's command line: what it makes of good options, and what it
// says about bad ones on each build.
#include "options.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

using sim::Options;
using sim::ParseOptions;
using sim::Target;

// Linux is the default target; when the caller passes no error pointer the message goes to a local
// string, so callers that only test success need not declare one.
std::optional<Options> Parse(std::vector<std::string> args, Target target = Target::Linux,
                             std::string* error = nullptr) {
    std::string ignored;
    return ParseOptions(args, target, error != nullptr ? error : &ignored);
}

TEST(OptionsTest, ReadsEveryOptionAndKeepsEventsInTimeOrder) {
    // Keys, game weather and missions are given out of time order here (700 before 500, 900 before
    // 100, 90000 before 30000) so the checks below show them sorted.
    auto options = Parse({"--dir",
                          "game",
                          "--plugin",
                          "x.so",
                          "--seconds",
                          "90",
                          "--frame-ms",
                          "33",
                          "--start-tick",
                          "0xFFFFF000",
                          "--start-time",
                          "2031-02-28T23:59:07",
                          "--key",
                          "700:0x57:up",
                          "--key",
                          "500:17:down",
                          "--game-weather",
                          "900:clear",
                          "--game-weather",
                          "100:XMAS",
                          "--mission",
                          "90000:120000",
                          "--mission",
                          "30000:60000:smog",
                          "--rival-weather",
                          "5000:16:clear",
                          "--player-handle",
                          "-5",
                          "--screen-faded",
                          "0x10",
                          "--weather-service",
                          "http://127.0.0.1:8080",
                          "--trace",
                          "t.jsonl",
                          "--sample-setting",
                          "SYNC_CLOCK=1",
                          "--sample-setting",
                          "LOCATION=S\xC3\xA3o Paulo,BR"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->dir, "game");
    EXPECT_EQ(options->plugin, "x.so");
    EXPECT_EQ(options->seconds, 90u);
    EXPECT_EQ(options->frameMs, 33u);
    // Hex is taken up to 32 bits: 0xFFFFF000 fits, while 0x100000000 is refused in
    // MistakesAreNamed.
    EXPECT_EQ(options->startTick, 0xFFFFF000u);
    // Compared field by field: year, month, day, hour, minute, second.
    EXPECT_EQ(options->startTime, (sim::LocalTime{2031, 2, 28, 23, 59, 7}));
    ASSERT_EQ(options->keys.size(), 2u);
    // After sorting, the 500 ms key (17, "down") is first; the 700 ms key gives "up" as down ==
    // false.
    EXPECT_EQ(options->keys[0].atMs, 500u);
    EXPECT_EQ(options->keys[0].vKey, 17);
    EXPECT_TRUE(options->keys[0].down);
    EXPECT_EQ(options->keys[1].vKey, 0x57);
    EXPECT_FALSE(options->keys[1].down);
    ASSERT_EQ(options->gameWeather.size(), 2u);
    // Weather names are stored uppercased: "clear" becomes "CLEAR" and "smog" becomes "SMOG".
    EXPECT_EQ(options->gameWeather[0].name, "XMAS");
    EXPECT_EQ(options->gameWeather[1].atMs, 900u);
    EXPECT_EQ(options->gameWeather[1].name, "CLEAR");
    ASSERT_EQ(options->missions.size(), 2u);
    EXPECT_EQ(options->missions[0].fromMs, 30000u);
    EXPECT_EQ(options->missions[0].toMs, 60000u);
    EXPECT_EQ(options->missions[0].weather, "SMOG");
    // A mission with only FROM and TO gets an empty weather name.
    EXPECT_EQ(options->missions[1].weather, "");
    ASSERT_TRUE(options->rival);
    EXPECT_EQ(options->rival->fromMs, 5000u);
    EXPECT_EQ(options->rival->everyMs, 16u);
    EXPECT_EQ(options->rival->name, "CLEAR");
    // A negative handle is accepted; only values beyond 32 bits are refused.
    EXPECT_EQ(options->playerHandle, -5);
    // The value is read as hex, so 0x10 gives 16.
    EXPECT_EQ(options->screenFadedOut, 16);
    // An http URL given to --weather-service selects Proxy mode and is kept as written.
    EXPECT_EQ(options->service, sim::ServiceMode::Proxy);
    EXPECT_EQ(options->proxyUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(options->trace, "t.jsonl");
    // --sample-setting turns sample settings on without --sample-settings; changes keep their
    // given order, and a value after "=" may hold spaces, commas and bytes beyond ASCII.
    EXPECT_TRUE(options->sampleSettings);
    EXPECT_EQ(options->sampleChanges, (std::vector<std::pair<std::string, std::string>>{
                                          {"SYNC_CLOCK", "1"}, {"LOCATION", "S\xC3\xA3o Paulo,BR"}}));
    EXPECT_FALSE(options->utcOffset);
    // The places' offset is for the embedded service, which that run did not use.
    auto offset = Parse({"--utc-offset", "-03:30"});
    ASSERT_TRUE(offset);
    // "-03:30" gives -(3*3600 + 30*60) = -12600 seconds; the sign applies to both hours and
    // minutes.
    EXPECT_EQ(offset->utcOffset, -(3 * 3600 + 30 * 60));
    // +14:00 is the top of the range; +14:01 is refused in MistakesAreNamed.
    EXPECT_EQ(Parse({"--utc-offset", "+14:00"})->utcOffset, 14 * 3600);
    EXPECT_FALSE(options->realtime);
}

// On Linux, with no options, seconds stays unset, frames are 16 ms, the tick starts at 600000 and
// the embedded service is used.
TEST(OptionsTest, DefaultsDifferByBuildAndALaterValueWins) {
    auto onLinux = Parse({});
    ASSERT_TRUE(onLinux);
    EXPECT_EQ(onLinux->dir, ".");
    EXPECT_FALSE(onLinux->seconds);
    EXPECT_EQ(onLinux->frameMs, 16u);
    EXPECT_EQ(onLinux->startTick, 600000u);
    EXPECT_FALSE(onLinux->realtime);
    EXPECT_EQ(onLinux->service, sim::ServiceMode::Embedded);
    EXPECT_TRUE(onLinux->keys.empty()) << "no key is pressed unless asked for";

    // Windows defaults to the live service and to real time whether or not --realtime is given.
    auto windows = Parse({"--realtime"}, Target::Windows);
    ASSERT_TRUE(windows);
    EXPECT_TRUE(windows->realtime);
    EXPECT_EQ(windows->service, sim::ServiceMode::Live);
    ASSERT_TRUE(Parse({}, Target::Windows));
    EXPECT_TRUE(Parse({}, Target::Windows)->realtime);

    // Repeating an option replaces its earlier value, for numbers and for the service mode alike.
    auto twice =
        Parse({"--seconds", "5", "--seconds", "7", "--weather-service", "live", "--weather-service", "embedded"});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->seconds, 7u);
    EXPECT_EQ(twice->service, sim::ServiceMode::Embedded);
}

// --demo-toggles adds the chord at 5000 and 10000 ms: 17 down, 87 (0x57) down, 87 up 100 ms later,
// 17 up 200 ms later; the 7000 ms key (0x41, 65) is merged in time order between them.
TEST(OptionsTest, DemoTogglesPressAndReleaseTheSampleChordTwice) {
    auto options = Parse({"--demo-toggles", "--key", "7000:0x41:down"});
    ASSERT_TRUE(options);
    std::vector<std::string> seen;
    for (const auto& key : options->keys)
        seen.push_back(std::to_string(key.atMs) + " " + std::to_string(key.vKey) + (key.down ? " down" : " up"));
    std::vector<std::string> expected = {"5000 17 down",  "5000 87 down",  "5100 87 up",  "5200 17 up", "7000 65 down",
                                         "10000 17 down", "10000 87 down", "10100 87 up", "10200 17 up"};
    EXPECT_EQ(seen, expected);
}

// The error must contain the row's text. The rows show that the first mistake in argument order is
// the one named, that each value is checked as it is read (a bad "--seconds 0" is refused even if
// a good value follows), that "--" and "--realtime=false" are not taken, that on Windows the
// platform is named before a missing value, and that embedded-only or virtual-time options clash
// with live service or real time.
TEST(OptionsTest, MistakesAreNamed) {
    struct Row {
        std::vector<std::string> args;
        Target target;
        const char* message;
    } rows[] = {
        {{"--bogus"}, Target::Linux, "unknown option --bogus"},
        {{"stray"}, Target::Linux, "unexpected argument \"stray\""},
        {{"--dir"}, Target::Linux, "--dir: 1 required DIR missing"},
        {{"--"}, Target::Linux, "unknown option --"},
        {{"--bogus", "--seconds", "0"}, Target::Linux, "unknown option --bogus"},
        {{"--seconds", "0", "--seconds", "5"}, Target::Linux, "--seconds wants whole seconds"},
        {{"--realtime=false"}, Target::Linux, "realtime"},
        {{"--seconds", "0"}, Target::Linux, "--seconds wants whole seconds"},
        {{"--seconds", "1.5"}, Target::Linux, "--seconds wants whole seconds"},
        {{"--seconds", "0x10"}, Target::Linux, "--seconds wants"},
        {{"--frame-ms", "1001"}, Target::Linux, "--frame-ms wants milliseconds from 1 to 1000"},
        {{"--frame-ms", "-16"}, Target::Linux, "--frame-ms wants"},
        {{"--start-tick", "0x100000000"}, Target::Linux, "--start-tick wants a tick"},
        {{"--start-tick", "0x"}, Target::Linux, "--start-tick wants"},
        {{"--key", "5000:0x57"}, Target::Linux, "--key wants TIME_MS:VK:down"},
        {{"--key", "5000:0x57:sideways"}, Target::Linux, "\"5000:0x57:sideways\""},
        {{"--key", "5000:256:down"}, Target::Linux, "VK from 1 to 255"},
        {{"--key", "-1:0x57:down"}, Target::Linux, "--key wants"},
        {{"--game-weather", "CLEAR"}, Target::Linux, "--game-weather wants TIME_MS:NAME"},
        {{"--game-weather", "100:"}, Target::Linux, "--game-weather wants"},
        {{"--game-weather", "100:EXTRA SUNNY"}, Target::Linux, "--game-weather wants"},
        {{"--mission", "5000"}, Target::Linux, "--mission wants FROM_MS:TO_MS"},
        {{"--mission", "5000:5000"}, Target::Linux, "FROM before TO"},
        {{"--mission", "5000:9000:"}, Target::Linux, "--mission wants"},
        {{"--rival-weather", "5000:0:CLEAR"}, Target::Linux, "--rival-weather wants FROM_MS:EVERY_MS:NAME"},
        {{"--rival-weather", "5000:16"}, Target::Linux, "--rival-weather wants"},
        {{"--player-handle", "2147483648"}, Target::Linux, "--player-handle wants a 32-bit handle"},
        {{"--weather-service", "ftp://host"}, Target::Linux, "--weather-service wants embedded, live or an HTTP proxy"},
        {{"--weather-service", "http://"}, Target::Linux, "--weather-service wants"},
        {{"--unknown-location", ""}, Target::Linux, "--unknown-location needs a place name"},
        {{"--unknown-location", "Atlantis", "--weather-service", "live"},
         Target::Linux,
         "--unknown-location configures the embedded weather service"},
        {{"--realtime", "--start-tick", "5"}, Target::Linux, "--start-tick sets virtual time; with --realtime"},
        {{"--start-time", "2026-06-21T12:00:00", "--realtime"}, Target::Linux, "--start-time sets virtual time"},
        {{"--start-time", "2026-06-21 12:00:00"}, Target::Linux, "--start-time wants a local date and time"},
        {{"--start-time", "2026-13-01T00:00:00"}, Target::Linux, "--start-time wants"},
        {{"--start-time", "2026-06-21T24:00:00"}, Target::Linux, "--start-time wants"},
        {{"--start-time", "2026-06-21"}, Target::Linux, "--start-time wants"},
        {{"--start-time", "2026-06-21T12:00:00"}, Target::Windows, "--start-time is not available on Windows"},
        {{"--weather-service", "embedded"}, Target::Windows, "--weather-service embedded is not available on Windows"},
        {{"--key", "5000:0x57:down"}, Target::Windows, "--key is not available on Windows"},
        {{"--key"}, Target::Windows, "--key is not available on Windows"},
        {{"--demo-toggles"}, Target::Windows, "--demo-toggles is not available on Windows"},
        {{"--start-tick", "5"}, Target::Windows, "--start-tick is not available on Windows"},
        {{"--unknown-location", "Atlantis"}, Target::Windows, "--unknown-location is not available on Windows"},
        {{"--utc-offset", "05:45"}, Target::Linux, "--utc-offset wants +HH:MM or -HH:MM"},
        {{"--utc-offset", "+5:45"}, Target::Linux, "--utc-offset wants"},
        {{"--utc-offset", "+14:01"}, Target::Linux, "from -14:00 to +14:00"},
        {{"--utc-offset", "+05:60"}, Target::Linux, "--utc-offset wants"},
        {{"--utc-offset", "+05:45", "--weather-service", "live"},
         Target::Linux,
         "--utc-offset configures the embedded weather service"},
        {{"--utc-offset", "+05:45"}, Target::Windows, "--utc-offset is not available on Windows"},
        {{"--trust-ca", "ca.pem"}, Target::Linux, "--trust-ca is for a weather service at a proxy URL"},
        {{"--trust-ca", "ca.pem"}, Target::Windows, "--trust-ca is not available on Windows"},
        {{"--sample-setting", "SYNC_CLOCK"}, Target::Linux, "--sample-setting wants an element and its value"},
        {{"--sample-setting", "sync_clock=1"}, Target::Linux, "--sample-setting wants"},
    };
    for (const auto& row : rows) {
        std::string joined;
        // The trailing space after each argument only separates them in the trace label.
        for (const auto& arg : row.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        std::string error;
        // Every row must fail to parse; an error string is passed so the message can be checked.
        EXPECT_FALSE(Parse(row.args, row.target, &error));
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

TEST(OptionsTest, HelpListsWhatEachBuildTakesAndNothingItRefuses) {
    // Every option, with a good value.
    const std::vector<std::string> everywhere = {"--dir game",
                                                 "--sample-settings",
                                                 "--sample-setting SYNC_CLOCK=1",
                                                 "--plugin x.so",
                                                 "--diagnostic",
                                                 "--seconds 1",
                                                 "--frame-ms 16",
                                                 "--game-weather 1:CLEAR",
                                                 "--player-handle 1",
                                                 "--screen-faded 0",
                                                 "--trace t.jsonl",
                                                 "--realtime",
                                                 "--weather-service live",
                                                 "--help"};
    // --trust-ca is only taken with a proxy URL, so that entry carries one.
    const std::vector<std::string> linuxOnly = {"--start-tick 1",
                                                "--start-time 2026-06-21T12:00:00",
                                                "--key 1:0x57:down",
                                                "--demo-toggles",
                                                "--unknown-location Atlantis",
                                                "--utc-offset +05:45",
                                                "--trust-ca ca.pem --weather-service http://127.0.0.1:9"};
    for (Target target : {Target::Linux, Target::Windows}) {
        const std::string usage = sim::Usage(target);
        for (const auto* options : {&everywhere, &linuxOnly}) {
            // Linux takes every option; Windows takes only the shared list.
            const bool takes = target == Target::Linux || options == &everywhere;
            for (const std::string& option : *options) {
                SCOPED_TRACE(option + (target == Target::Windows ? " on Windows" : " on Linux"));
                std::istringstream words(option);
                // Splits the entry on whitespace into the argument list given to the parser.
                std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
                // Each option begins a help line after a newline and two spaces and is followed by
                // a space; help is listed as "-h,--help".
                const std::string line = "\n  " + (args[0] == "--help" ? "-h,--help" : args[0]) + " ";
                // An option appears in the help exactly when that build's parser takes it, and is
                // missing from it otherwise.
                EXPECT_EQ(usage.find(line) != std::string::npos, takes) << usage;
                EXPECT_EQ(Parse(args, target).has_value(), takes);
            }
        }
        // Both builds' help describe the exit status.
        EXPECT_NE(usage.find("Exit status: 0 after a normal run"), std::string::npos) << usage;
    }
    // The Windows build explains what it does differently.
    const std::string windows = sim::Usage(Target::Windows);
    EXPECT_NE(windows.find("--weather-service live|URL\n"), std::string::npos) << windows;
    // The Windows help must not mention the embedded service anywhere, not only among the
    // service's values.
    EXPECT_EQ(windows.find("embedded"), std::string::npos) << windows;
    EXPECT_NE(windows.find("the Windows build always runs in real time"), std::string::npos) << windows;
}

}  // namespace
