// skyloom-sim driven through its command line, as a modder runs it: the
// plug-in in the simulated game against the embedded weather service, with
// the console's lines, the trace and the exit status looked at afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "json_value.h"
#include "program_run.h"
#include "temp_workdir.h"
#include "test_ca.h"
#include "weather_service.h"

namespace {

namespace fs = std::filesystem;

// The apply's three natives as the trace spells their hashes, written out
// on purpose: they check the trace's text, not the plug-in's table. The
// sample's settings change the weather over time.
constexpr char kApplyClear1[] = "0xCCC39339BEF76CF5";
constexpr char kApplyClear2[] = "0x338D2E3477711050";
constexpr char kApplySet[] = "0xFB5045B7C42B75BF";

struct SimRun {
    int exitCode = -1;
    std::string output;  // stdout
    std::string errors;  // stderr
    std::string traceText;
    std::vector<JsonValue> trace;
};

class CommandLineTest : public ::testing::Test {
protected:
    // Starts skyloom-sim with args, in the environment plus the given
    // variables, its output going to out.txt and err.txt.
    static pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
        pid_t pid = StartProgram(SKYLOOM_SIM_PATH, args, environment);
        EXPECT_GT(pid, 0) << "cannot start " << SKYLOOM_SIM_PATH;
        return pid;
    }

    // Runs skyloom-sim to its end.
    SimRun Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
        SimRun run;
        run.exitCode = WaitForProgram(Start(args, environment));
        run.output = TempWorkingDirectory::Read("out.txt");
        run.errors = TempWorkingDirectory::Read("err.txt");
        run.traceText = TempWorkingDirectory::Read("trace.jsonl");
        std::istringstream lines(run.traceText);
        std::string line;
        while (std::getline(lines, line)) {
            auto value = JsonValue::Parse(line);
            if (!value) ADD_FAILURE() << "not JSON: " << line;
            if (value) run.trace.push_back(std::move(*value));
        }
        fs::remove("trace.jsonl");
        return run;
    }

    // A game folder with the sample settings, some of them changed.
    void GameFolder(const std::string& from = "", const std::string& to = "") {
        fs::create_directories("game");
        std::string settings = TempWorkingDirectory::Read(SKYLOOM_SAMPLE_SETTINGS);
        if (!from.empty()) {
            size_t at = settings.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            settings.replace(at, from.size(), to);
        }
        TempWorkingDirectory::Write("game/Skyloom.xml", settings);
    }

    static std::vector<JsonValue> Events(const SimRun& run, const std::string& name) {
        std::vector<JsonValue> events;
        for (const auto& event : run.trace)
            if (event["event"].text == name) events.push_back(event);
        return events;
    }

    // The game time of each event of that name, with one field's value.
    static std::vector<std::pair<double, std::string>> Timeline(const SimRun& run, const std::string& name,
                                                                const std::string& field) {
        std::vector<std::pair<double, std::string>> timeline;
        for (const auto& event : Events(run, name)) {
            timeline.emplace_back(event["time"].number, event[field].text);
        }
        return timeline;
    }

    TempWorkingDirectory workdir_{"skyloom-sim"};
};

TEST_F(CommandLineTest, AFetchFromTheEmbeddedServiceIsAppliedOnTheFiber) {
    SimRun run = Run({"--dir", "game", "--sample-settings", "--seconds", "2", "--trace", "trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(TempWorkingDirectory::Read("game/Skyloom.xml"), TempWorkingDirectory::Read(SKYLOOM_SAMPLE_SETTINGS));

    // The fetch, its answer, then the three natives of the apply.
    std::vector<std::string> story;
    const JsonValue* set = nullptr;
    for (const auto& event : run.trace) {
        const std::string& kind = event["event"].text;
        if (kind == "native") {
            EXPECT_TRUE(event["fiber"].boolean) << event["name"].text;
            const std::string& hash = event["hash"].text;
            if (hash != kApplyClear1 && hash != kApplyClear2 && hash != kApplySet) continue;
            std::string args;
            for (const auto& arg : event["args"].items) args += " " + arg.text;
            story.push_back(hash + args);
            if (hash == kApplySet && set == nullptr) set = &event;
        } else if (kind == "fetch_start" || kind == "fetch_end") {
            story.push_back(kind);
        } else if (kind == "service") {
            story.push_back("service " + event["status"].text + " " + event["code"].text);
        }
    }
    std::vector<std::string> expected = {"fetch_start", "fetch_end",  "service 200 800",
                                         kApplyClear1,  kApplyClear2, std::string(kApplySet) + " EXTRASUNNY 30"};
    EXPECT_EQ(story, expected);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ((*set)["tick"].number, 600000 + (*set)["time"].number) << "virtual time from the start tick";

    auto weather = Timeline(run, "weather", "next");
    ASSERT_EQ(weather.size(), 2u);
    EXPECT_EQ(weather[1].second, "EXTRASUNNY");
    auto feed = Events(run, "feed");
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0]["text"].text, "Set weather to EXTRASUNNY");
    EXPECT_FALSE(feed[0]["flag"].boolean);

    // The player's view on the console.
    for (const char* line :
         {"weather  CLEAR (the game's own)", "service  \"London\" over HTTPS: condition 800", "weather  EXTRASUNNY",
          "feed     Set weather to EXTRASUNNY", "log      ---------------------------------"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find(": Set weather to EXTRASUNNY\n"), std::string::npos) << "the log line";
}

TEST_F(CommandLineTest, WeatherFollowsTheServiceThroughTogglesAndTheGamesOwnChanges) {
    GameFolder();
    SimRun run = Run({"--dir", "game", "--seconds", "260", "--demo-toggles", "--game-weather", "200000:clear",
                      "--trace", "trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

    // Fetches at once, again at once after the chord enables it at 10.1 s, then every minute.
    std::vector<double> fetches;
    for (const auto& [time, ignored] : Timeline(run, "fetch_start", "running")) fetches.push_back(time);
    std::vector<double> expectedFetches = {0, 10112, 70112, 130112, 190112, 250112};
    EXPECT_EQ(fetches, expectedFetches);
    std::vector<std::string> codes;
    for (const auto& [time, code] : Timeline(run, "service", "code")) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"800", "800", "800", "801", "801", "804"}));

    // The game's own change to CLEAR is undone within its frame.
    std::vector<std::pair<double, std::string>> changes;
    for (const auto& [time, next] : Timeline(run, "weather", "next"))
        if (changes.empty() || changes.back().second != next) changes.emplace_back(time, next);
    std::vector<std::pair<double, std::string>> expectedChanges = {{0, "CLEAR"},       {16, "EXTRASUNNY"},
                                                                   {130128, "CLOUDS"}, {200000, "CLEAR"},
                                                                   {200000, "CLOUDS"}, {250128, "OVERCAST"}};
    EXPECT_EQ(changes, expectedChanges);
    EXPECT_EQ(Timeline(run, "game_weather", "next"), (std::vector<std::pair<double, std::string>>{{200000, "CLEAR"}}));

    auto status = Timeline(run, "status", "text");
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[0], std::make_pair(5104.0, std::string("Skyloom disabled")));
    EXPECT_EQ(status[1].second, "");
    EXPECT_EQ(status[2], std::make_pair(10112.0, std::string("Skyloom enabled")));
    EXPECT_EQ(status[3].second, "");
    EXPECT_NE(run.output.find("status   \"Skyloom disabled\""), std::string::npos) << run.output;
}

// A mission's span leaves the weather and the clock to the game, and
// Skyloom takes both back within a second of its end; a rival that sets the
// weather every frame gets at most three put-backs and one message for
// each weather the service brings.
TEST_F(CommandLineTest, AMissionAndARivalGetTheWeatherWithoutAFight) {
    SimRun run = Run({"--dir", "game", "--sample-setting", "SYNC_CLOCK=1", "--seconds", "250", "--mission",
                      "30000:50000:SMOG", "--rival-weather", "100000:16:CLEAR", "--trace", "trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    // The times of the weather and clock natives, and of the posts that say Skyloom stands aside.
    std::vector<double> sets, clockCalls, standsAside;
    for (const auto& event : run.trace) {
        const std::string name = event["event"].text;
        if (name == "native" &&
            (event["name"].text == "set weather over time" || event["name"].text == "set persistent weather"))
            sets.push_back(event["time"].number);
        if (name == "native" && (event["name"].text == "pause clock" || event["name"].text == "set clock time"))
            clockCalls.push_back(event["time"].number);
        if (name == "feed" && event["text"].text.rfind("Another script or a trainer", 0) == 0)
            standsAside.push_back(event["time"].number);
    }
    auto between = [](const std::vector<double>& times, double from, double to) {
        return std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t < to; });
    };
    // The mission: nothing from Skyloom within it but the clock given back at its start.
    EXPECT_EQ(between(sets, 30000, 50000), 0);
    EXPECT_LE(between(clockCalls, 30000, 50000), 1);
    EXPECT_EQ(between(sets, 50000, 51016), 1) << "the weather taken back within a second of the end";
    EXPECT_GE(between(clockCalls, 50000, 51016), 1) << "the clock taken back within a second of the end";
    // The rival from 100 s: EXTRASUNNY put back three times; then each new
    // weather the service brings (CLOUDS at 120 s, OVERCAST at 240 s) is
    // taken back and put back three times; a message each.
    EXPECT_EQ(between(sets, 100000, 120000), 3);
    EXPECT_EQ(between(sets, 120000, 240000), 1 + 3);
    EXPECT_EQ(between(sets, 240000, 251000), 1 + 3);
    EXPECT_EQ(between(standsAside, 100000, 120000), 1);
    EXPECT_EQ(between(standsAside, 120000, 240000), 1);
    EXPECT_EQ(between(standsAside, 240000, 251000), 1);
    EXPECT_NE(run.output.find("mission  a story mission starts and sets SMOG"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("mission  the story mission ends"), std::string::npos);
    EXPECT_NE(run.output.find("rival    another script starts setting the weather to CLEAR"), std::string::npos);
    EXPECT_EQ(Events(run, "rival_weather").size(), (250000 - 100000) / 16 + 1) << "the trace has each set";
}

// The place's time far from the computer's: the service puts the place at
// UTC+05:45, and the game's clock stands at that time, moved on each minute.
TEST_F(CommandLineTest, TheClockShowsThePlacesTimeAndEachChangeTakesItsSeconds) {
    SimRun run = Run({"--dir", "game", "--sample-setting", "SYNC_CLOCK=1", "--utc-offset", "+05:45", "--start-time",
                      "2026-06-21T12:00:20", "--seconds", "70", "--trace", "trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    // The start time is the computer's local time: its UTC, as the plug-in reads it.
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 5;
    local.tm_mday = 21;
    local.tm_hour = 12;
    local.tm_sec = 20;
    local.tm_isdst = -1;
    const std::time_t there = std::mktime(&local) + 20700;
    std::tm atPlace{};
    gmtime_r(&there, &atPlace);
    auto hhmm = [](int hour, int minute) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", hour % 24, minute);
        return std::string(text);
    };
    const std::string first = hhmm(atPlace.tm_hour, atPlace.tm_min);
    const std::string next = hhmm(atPlace.tm_hour + (atPlace.tm_min + 1) / 60, (atPlace.tm_min + 1) % 60);

    std::vector<std::string> clock;
    for (const auto& event : Events(run, "clock"))
        clock.push_back(std::to_string(static_cast<int>(event["time"].number)) + " " + event["clock"].text +
                        (event["paused"].boolean ? " paused" : " running"));
    // The game's own 12:00 running, then the place's time from the first apply, a minute later the next.
    EXPECT_EQ(clock,
              (std::vector<std::string>{"0 12:00 running", "16 " + first + " paused", "40016 " + next + " paused"}));

    const auto weather = Events(run, "weather");
    ASSERT_GE(weather.size(), 3u);
    EXPECT_EQ(weather[1]["next"].text, "EXTRASUNNY");
    EXPECT_EQ(weather[1]["transition_from"].text, "CLEAR");
    EXPECT_EQ(weather[1]["transition_ms"].number, 30000);
    EXPECT_EQ(weather[2]["time"].number, 30016);
    EXPECT_EQ(weather[2]["persistent"].text, "EXTRASUNNY");
    for (const char* line : {"weather  EXTRASUNNY, changing from CLEAR over 30 s",
                             "weather  EXTRASUNNY, the change is complete", "clock    12:00, running"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("clock    " + first + ", paused"), std::string::npos) << run.output;
}

TEST_F(CommandLineTest, TheSameOptionsPlayTheSameGame) {
    // With the service's replies in the log too, whose times are the game's.
    GameFolder("<LOG_URL_AND_RESPONSE>0<", "<LOG_URL_AND_RESPONSE>1<");
    std::vector<std::string> args = {"--dir",       "game",           "--seconds",
                                     "130",         "--demo-toggles", "--trace",
                                     "trace.jsonl", "--start-time",   "2031-12-31T23:59:00"};
    auto run = [&] {
        fs::remove("game/Skyloom.log");
        SimRun played = Run(args);
        EXPECT_EQ(played.exitCode, 0) << played.errors;
        return std::make_pair(played.traceText, TempWorkingDirectory::Read("game/Skyloom.log"));
    };
    const auto [firstTrace, firstLog] = run();
    const auto [secondTrace, secondLog] = run();
    EXPECT_GT(firstTrace.size(), 100000u);
    EXPECT_TRUE(firstTrace == secondTrace) << "the traces differ";
    EXPECT_TRUE(firstLog == secondLog) << "the logs differ:\n" << firstLog << "\n" << secondLog;
    // The calendar is the game's: it starts where asked and moves on with
    // game time, over midnight into the new year.
    EXPECT_NE(firstLog.find("12-31-2031 11:59:00: https://api.openweathermap.org/"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("01-01-2032 12:00:10: Successfully retrieved"), std::string::npos) << firstLog;
}

TEST_F(CommandLineTest, TheServicesRefusalsReachThePlayer) {
    struct Row {
        const char* name;
        std::string from, to;  // the change to the sample settings
        std::vector<std::string> extra;
        int status;
        const char* feed;
    } rows[] = {
        {"malformed key", "<API_KEY></API_KEY>", "<API_KEY>my-key</API_KEY>", {}, 401, "Invalid API key, "},
        {"place it does not know",
         "<LOCATION>London</LOCATION>",
         "<LOCATION>Atlantis</LOCATION>",
         {"--unknown-location", "atlantis"},
         404,
         "openweathermap.org error 404"},
        {"no letter in the name",
         "<LOCATION>London</LOCATION>",
         "<LOCATION>12345</LOCATION>",
         {},
         404,
         "openweathermap.org error 404"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all("game");
        GameFolder(row.from, row.to);
        std::vector<std::string> args = {"--dir", "game", "--seconds", "1", "--trace", "trace.jsonl"};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        SimRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        auto service = Events(run, "service");
        ASSERT_EQ(service.size(), 1u);
        EXPECT_EQ(service[0]["status"].number, row.status);
        auto feed = Events(run, "feed");
        ASSERT_EQ(feed.size(), 1u);
        EXPECT_EQ(feed[0]["text"].text.rfind(row.feed, 0), 0u) << feed[0]["text"].text;
        EXPECT_TRUE(feed[0]["flag"].boolean);
        EXPECT_EQ(Events(run, "weather").size(), 1u) << "the game keeps its own weather";
    }
}

// A weather service elsewhere, at a proxy URL, serving HTTPS with a test CA:
// the plug-in trusts it only when --trust-ca hands the CA over.
TEST_F(CommandLineTest, AServiceAtAProxyUrlIsTrustedWithItsCa) {
    GameFolder();
    loopback::Server service([](const loopback::Request&) { return weather_service::WeatherReply(500); });
    TempWorkingDirectory::Write("ca.pem", loopback::TestCaPem());
    const std::vector<std::string> args = {"--dir", "game", "--seconds", "1", "--weather-service", service.ProxyUrl()};
    SimRun untrusted = Run(args);
    ASSERT_EQ(untrusted.exitCode, 0) << untrusted.output << untrusted.errors;
    EXPECT_NE(untrusted.output.find("the service's certificate is not one this computer trusts"), std::string::npos)
        << untrusted.output;
    EXPECT_TRUE(service.Requests().empty());

    std::vector<std::string> trusting = args;
    trusting.insert(trusting.end(), {"--trust-ca", "ca.pem"});
    SimRun trusted = Run(trusting);
    ASSERT_EQ(trusted.exitCode, 0) << trusted.output << trusted.errors;
    EXPECT_NE(trusted.output.find("feed     Set weather to RAIN"), std::string::npos) << trusted.output;
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_TRUE(service.Requests()[0].secure);

    TempWorkingDirectory::Write("ca.pem", "not a certificate");
    SimRun broken = Run(trusting);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.errors.find("--trust-ca ca.pem holds no certificate (PEM) to read"), std::string::npos)
        << broken.errors;
}

TEST_F(CommandLineTest, AMistakeInTheOptionsIsNamedAndNothingRuns) {
    struct Row {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"--frame-ms", "0"}, "--frame-ms wants milliseconds from 1 to 1000, not \"0\""},
        {{"--key", "5000:W:down"},
         "--key wants TIME_MS:VK:down or TIME_MS:VK:up with VK from 1 to 255 (e.g. 5000:0x57:down), not "
         "\"5000:W:down\""},
        {{"--colour"}, "unknown option --colour"},
        {{"--weather-service", "ftp://example"},
         "--weather-service wants embedded, live or an HTTP proxy URL such as http://127.0.0.1:8080, not "
         "\"ftp://example\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"--dir", "game", "--sample-settings"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SimRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors, std::string("skyloom-sim: ") + row.message + "\nskyloom-sim --help lists the options.\n");
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(fs::exists("game"));
    }
    SimRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--weather-service embedded|live|URL"), std::string::npos) << help.output;
}

TEST_F(CommandLineTest, WithoutSettingsItPointsToTheSample) {
    fs::create_directories("game");
    SimRun run = Run({"--dir", "game", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("there is no Skyloom.xml in " + (fs::current_path() / "game").string()),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("The sample settings are " SKYLOOM_SAMPLE_SETTINGS), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("--sample-settings"), std::string::npos);
    EXPECT_FALSE(fs::exists("game/Skyloom.xml"));
    EXPECT_FALSE(fs::exists("game/Skyloom.log")) << "the plug-in was not loaded";

    SimRun missing = Run({"--dir", "elsewhere", "--seconds", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("elsewhere does not exist"), std::string::npos) << missing.errors;
}

TEST_F(CommandLineTest, APlugInThatDoesNotLoadOrBreaksTheRulesFailsTheRun) {
    GameFolder();
    TempWorkingDirectory::Write("not-a-library.so", "text");
    struct Row {
        std::string plugin;
        const char* rogue;
        int exitCode;
        const char* message;  // on stderr; empty: none
    } rows[] = {
        {"missing.so", "", 1, "there is no plug-in at "},
        {"not-a-library.so", "", 1, "did not load: "},
        {SKYLOOM_ROGUE_PLUGIN_PATH, "", 0, ""},
        {SKYLOOM_ROGUE_PLUGIN_PATH, "unknown", 3,
         "the plug-in called a native the game does not have: 0x0123456789ABCDEF"},
        {SKYLOOM_ROGUE_PLUGIN_PATH, "thread", 3,
         "the plug-in called the native \"is screen faded out\" "
         "(0xB16FCE9DDC7BA182) off its script fiber"},
        {SKYLOOM_ROGUE_PLUGIN_PATH, "stays", 3,
         "the plug-in misused the script hook: a plug-in's library was unloaded with its script still registered"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plugin + " " + row.rogue);
        SimRun run = Run({"--dir", "game", "--seconds", "1", "--plugin", row.plugin},
                         {std::string("SKYLOOM_ROGUE=") + row.rogue});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output << run.errors;
        if (*row.message == '\0')
            EXPECT_EQ(run.errors, "");
        else
            EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
    }
}

#ifdef SKYLOOM_HAS_DIAGNOSTIC_BUILD  // configured without it: there is no such build to run
TEST_F(CommandLineTest, TheDiagnosticBuildRecordsThePlayerAndScreenAsConfigured) {
    struct Row {
        std::vector<std::string> args;
        const char* record;
    } rows[] = {
        {{}, "434. pNN=1, sFO=0"},
        {{"--player-handle", "0", "--screen-faded", "1"}, "434. pNN=0, sFO=1"},
        {{"--player-handle", "0x7FFF0001", "--screen-faded", "-2"}, "434. pNN=1, sFO=-2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        fs::remove_all("game");
        GameFolder();
        std::vector<std::string> args = {"--dir", "game", "--seconds", "1", "--diagnostic"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SimRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.output.find("Skyloom-diag"), std::string::npos);
        EXPECT_NE(TempWorkingDirectory::Read("game/Skyloom.log").find(std::string(": ") + row.record + "\r\n"),
                  std::string::npos);
    }
}
#endif

TEST_F(CommandLineTest, CtrlCUnloadsThePlugInAndEndsNormally) {
    GameFolder();
    pid_t pid = Start({"--dir", "game"});
    ASSERT_GT(pid, 0);
    // Until the plug-in has set the weather once: then it is surely running.
    for (int i = 0; i < 3000 && TempWorkingDirectory::Read("out.txt").find("feed") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string output = TempWorkingDirectory::Read("out.txt");
    EXPECT_NE(output.find("skyloom-sim: interrupted\n"), std::string::npos) << output;
    EXPECT_NE(output.find("skyloom-sim: unloaded the plug-in"), std::string::npos) << output;
}

}  // namespace
