// skyloom-check against the loopback weather service: a game folder made up
// per test, the checks' lines, the summary and the exit status. Time is
// virtual, so a silent server's time-out passes without its real 30 s.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "check.h"
#include "closed_port.h"
#include "control/fetch_schedule.h"
#include "expected_request.h"
#include "os_control.h"
#include "program_run.h"
#include "service_route.h"
#include "settings_file.h"
#include "temp_workdir.h"
#include "test_ca.h"
#include "virtual_time.h"
#include "weather_service.h"

namespace {

namespace fs = std::filesystem;
using loopback::Reply;

// The key Check looks for in every printed report, none of which may hold it whole. The settings
// lines show only its last four characters, "cdef".
constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
// Check looks for this key in every report as well, so that one cannot be printed whole either,
// even when API_KEY is empty.
constexpr char kBuiltInKey[] = "7c04a9d3b2e8f1605d4c3a2b9e8f7d61";

// What a copy of the plug-in holds, whatever its name: its description in
// its version resource, in UTF-16 as Windows writes it. Written out here as
// the release's resource has it.
std::string PluginBytes() {
    // "MZ" followed by each ASCII character and a zero byte, which is UTF-16LE for ASCII text. A
    // file whose bytes hold this counts as a copy under any name, as the "a renamed copy" row
    // shows, while "MZ" alone does not (OtherMod.asi).
    std::string bytes = "MZ";
    // The braced list appends the two characters c and '\0'.
    for (char c : std::string("Skyloom real-weather plug-in")) bytes += {c, '\0'};
    return bytes;
}

class CheckerTest : public ::testing::Test {
protected:
    // Each test starts from a set-up the check finds right: a script hook, the plug-in, the test
    // key and a reply with condition 500. Tests change only what they look at.
    void SetUp() override {
        // The download's time-outs count on the tick, which the test moves.
        SkyloomOsSetTick(tick_);
        // Sends the check's requests to service_, the loopback server, rather than out to the
        // network.
        RouteThroughService(service_);
        // game_ is an absolute path taken once, so the later changes of the current directory in
        // TheFolderIsCheckedWhereItIsAndTheCurrentDirectoryStays do not move it.
        game_ = fs::current_path() / "game";
        fs::create_directories(game_);
        // The script hook needs only the "MZ" start.
        Write("ScriptHookV.dll", "MZ");
        Write("Skyloom.asi", PluginBytes());
        settings_.apiKey = kKey;
        // Condition 500 is light rain, which the check maps to RAIN.
        Answer(weather_service::WeatherReply(500));
    }

    void Write(const std::string& name, const std::string& bytes) {
        TempWorkingDirectory::Write((game_ / name).string(), bytes);
    }
    void WriteSettings() { Write("Skyloom.xml", settings_.Text()); }

    // The server's handler reads reply_ on its own thread, so a write is taken under the same
    // lock.
    void Answer(Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }

    // Runs the checks; meanwhile a download that waits on a server this test
    // made silent sees the virtual tick move on, a second at a time. A slow
    // answer is waited for, however slow: the tick stands still for it.
    check::Report Check() {
        // The default settings are written only when no Skyloom.xml exists yet and the test did
        // not ask for none. A test that changes settings_ after a file exists must call
        // WriteSettings itself, as the row loops do.
        if (!fs::exists(game_ / "Skyloom.xml") && !noSettings_) WriteSettings();
        check::Report report;
        std::atomic<bool> done{false};
        // The check runs on its own thread so that this thread stays free to move the virtual tick
        // while a download waits.
        std::thread checking([&] {
            report = check::CheckGameFolder(game_, layout_);
            done = true;
        });
        // Polls each millisecond. The tick moves one second only while every pending download
        // waits on a connection the test silenced, so a slow but live answer never meets a
        // time-out early.
        while (!done) {
            const PendingDownloads downloads = Pending(service_);
            // Only forward: a tick set back would put a time-out's start in the future.
            if (downloads.pending > 0 && downloads.OnlySilenced()) SkyloomOsSetTick(tick_ += 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The report is read only after the join, which also orders the thread's writes to it
        // before the reads below.
        checking.join();
        // The fetch's thread, its download ended, is gone before the next.
        EXPECT_TRUE(SkyloomOsWaitForThreads(10000)) << "the fetch's thread did not end";
        text_ = check::Format(report);
        // Every Check call also asserts that neither key is printed whole and that no Skyloom.log
        // is written, so each test covers these rules.
        EXPECT_EQ(text_.find(kKey), std::string::npos) << "the key printed whole:\n" << text_;
        EXPECT_EQ(text_.find(kBuiltInKey), std::string::npos) << "the built-in key printed whole:\n" << text_;
        EXPECT_FALSE(fs::exists(game_ / "Skyloom.log")) << "the check wrote a log";
        return report;
    }

    // The line of a check, "ok" or "PROBLEM" and its text, as printed.
    static std::string LineOf(const check::Report& report, const std::string& topic) {
        for (const check::Line& line : report.lines)
            if (line.topic == topic) return std::string(line.ok ? "ok: " : "PROBLEM: ") + line.text;
        return "(no " + topic + " line)";
    }

    // This counts the requests the loopback server has received over the whole test, across all
    // rows.
    int Requests() const { return static_cast<int>(service_.Requests().size()); }

    // Declared first, so it is built before the members below and destroyed after them, once the
    // server has stopped.
    TempWorkingDirectory workdir_{"skyloom-check"};
    fs::path game_;
    SettingsFile settings_;
    // When set, Check leaves the game folder without a Skyloom.xml.
    bool noSettings_ = false;
    // Passed to every CheckGameFolder call; tests set tickLooked and simulatorPlugin on it.
    check::Layout layout_;
    // Guards reply_ between the test thread and the server's handler thread.
    std::mutex mutex_;
    Reply reply_;
    // Whether the service answers the place asked for, as the real one
    // looks it up, with light rain; else reply_, whatever was asked.
    bool lookUp_ = false;
    // Declared after mutex_, reply_ and lookUp_, so all three exist before the server can call
    // this handler. When the lookup finds no place, the handler answers with its refusal.
    loopback::Server service_{[this](const loopback::Request& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lookUp_) return reply_;
        auto found = weather_service::LookUpPlace(weather_service::QueryOf(request));
        return found.place ? weather_service::WeatherReply(500, *found.place) : found.refusal;
    }};
    std::string text_;
    // Starts well above zero and only ever grows.
    uint32_t tick_ = 100000;
};

TEST_F(CheckerTest, AGoodSetUpWouldSetTheWeather) {
    check::Report report = Check();
    EXPECT_EQ(report.exitStatus, 0) << text_;
    // The five lines are folder, settings, fetch, reply and place; a clock line appears only with
    // SYNC_CLOCK on.
    ASSERT_EQ(report.lines.size(), 5u) << text_;
    EXPECT_EQ(LineOf(report, "folder"), "ok: ScriptHookV.dll and Skyloom.asi are here, one copy of Skyloom.");
    EXPECT_EQ(
        LineOf(report, "settings"),
        "ok: on at start (Ctrl+W switches it off and on); LOCATION \"London\"; your own API key (ending in "
        "cdef); the log gets each weather fetched and set; the feed shows each weather set; the weather changes "
        "at once; the game's clock is left alone; the wind and the rain's strength are the game's own; snow falls "
        "but does not lie; story missions get the real weather too; the requests go over HTTPS.");
    // The answer time varies from run to run, so only the prefix is compared. rfind(s, 0) == 0
    // holds exactly when the line starts with s.
    EXPECT_EQ(LineOf(report, "fetch").rfind("ok: " + ExpectedRequestUrl("London", "...cdef") + " answered in ", 0), 0u)
        << text_;
    EXPECT_EQ(LineOf(report, "reply"), "ok: condition 500 (light rain): Skyloom would set the weather to RAIN.");
    EXPECT_EQ(LineOf(report, "place"), "ok: the service found London (GB) at latitude 51.5085, longitude -0.1257.");
    EXPECT_EQ(report.summary, "Skyloom would set the weather to RAIN.");
    // The request went where the plug-in's goes, through the proxy.
    ASSERT_EQ(Requests(), 1);
    // The User-Agent header of the one request the service received.
    EXPECT_EQ(service_.Requests()[0].userAgent, "VORTEL Downloader");
    // The summary also stands on its own line in the formatted report.
    EXPECT_NE(text_.find("\nSkyloom would set the weather to RAIN.\n"), std::string::npos) << text_;
}

// A service that takes its time is waited for, whatever the machine's
// speed: virtual time passes a pending answer only when the test made the
// service silent.
TEST_F(CheckerTest, ASlowServiceIsWaitedForAndNotTakenForASilentOne) {
    // The 50 ms delay is real time, not virtual time. The connection is never silenced, so Check's
    // loop leaves the tick alone and the answer arrives before any time-out.
    Reply slow = weather_service::WeatherReply(500);
    slow.delayMs = 50;
    Answer(slow);
    check::Report report = Check();
    EXPECT_EQ(report.exitStatus, 0) << text_;
    EXPECT_EQ(LineOf(report, "reply"), "ok: condition 500 (light rain): Skyloom would set the weather to RAIN.");
}

// Whichever form LOCATION has, the check shows the place the service found,
// and says so, with a name, when the service's name for it is another; the
// request asks by the form alone, never by a name beside it.
TEST_F(CheckerTest, ThePlaceTheServiceFoundIsShown) {
    // The part of the place line that every Lviv row shares.
    const std::string lviv = "ok: the service found Lviv (UA) at latitude 49.8383, longitude 24.0232";
    const struct {
        const char* location;
        const char* asked;            // the query's start
        std::optional<Reply> answer;  // none: the place asked for, as the service looks it up
        std::string place;
    } rows[] = {
        {"Lviv", "q=Lviv&", std::nullopt, lviv + "."},
        // The same name: ASCII letters in any case, white space around it.
        {" lviv ,UA", "q=%20lviv%20,UA&", weather_service::WeatherReply(500, "Lviv"), lviv + "."},
        {"Lemberg,UA&lang=de", "q=Lemberg,UA&lang=de&", weather_service::WeatherReply(500, "Lviv"),
         lviv + "; that is not the name in LOCATION, \"Lemberg\": if it is the wrong place, give LOCATION its "
                "coordinates or its city id instead (README.txt, under LOCATION)."},
        {"49.8383, 24.0232", "lat=49.8383&lon=24.0232&", std::nullopt, lviv + "."},
        {"id:702550", "id=702550&", std::nullopt, lviv + "."},
        {"-10.5,+150", "lat=-10.5&lon=150&", std::nullopt,
         "ok: the service found a place it has no name for at latitude -10.5, longitude 150."},
    };
    // In the rows above, the spaces in " lviv ,UA" go out as %20, "+150" goes out as 150, and
    // "49.8383, 24.0232" loses its space. A reply naming Lviv for " lviv ,UA" gets no remark,
    // while Lemberg gets one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.location);
        // Rows without a fixed answer let the server look the place up from the query itself.
        lookUp_ = !row.answer;
        if (row.answer) Answer(*row.answer);
        settings_.location = row.location;
        WriteSettings();
        // All rows share the server, so each row counts only its own new request.
        const int before = Requests();
        check::Report report = Check();
        EXPECT_EQ(report.exitStatus, 0) << text_;
        EXPECT_EQ(LineOf(report, "place"), row.place) << text_;
        // The fetch line shows the URL, whose "?" is followed by the start of the query.
        EXPECT_NE(LineOf(report, "fetch").find(std::string("?") + row.asked), std::string::npos) << text_;
        ASSERT_EQ(Requests(), before + 1);
        const std::string query = service_.Requests().back().query;
        EXPECT_EQ(query.rfind(row.asked, 0), 0u) << query;
        // The coordinate and city-id forms must put no q= parameter anywhere in the query.
        if (row.asked[0] != 'q') {
            EXPECT_EQ(query.find("q="), std::string::npos) << query;
        }
    }
}

// Each row starts from fresh default settings with the test key, so its expected text differs from
// the default line only where its change applies.
TEST_F(CheckerTest, SettingsAreToldInWords) {
    struct Row {
        const char* name;
        void (*change)(SettingsFile&);
        const char* expected;
    } rows[] = {
        {"off at start, no hold key, the built-in key, quiet",
         [](SettingsFile& s) {
             // With ENABLED off and HOLD_KEY at -1, PRESS_KEY 0x74 alone is named, as F5. An empty
             // API_KEY is reported as the built-in key.
             s.enabled = "0";
             s.holdKey = "-1";
             s.pressKey = "0x74";
             s.apiKey = "";
             s.logWhenGetSetWeather = "0";
             s.notifyWhenSetWeather = "0";
         },
         "ok: off at start (F5 switches it on); LOCATION \"London\"; API_KEY empty, so the key built into Skyloom, "
         "shared by all its players; the log gets problems only; the feed shows problems only; the weather changes at "
         "once; the game's clock is left alone; the wind and the rain's strength are the game's own; snow falls but "
         "does not lie; story missions get the real weather too; the requests go over HTTPS."},
        {"a short key, requests logged, a place with spaces",
         [](SettingsFile& s) {
             // The five characters include the two spaces. The place keeps its leading space
             // inside the quotes.
             s.apiKey = " abc ";
             s.location = " New York,US";
             s.logUrlAndResponse = "1";
         },
         "ok: on at start (Ctrl+W switches it off and on); LOCATION \" New York,US\"; your own API key (of 5 "
         "characters), with spaces or line breaks around it, which go to the service as they are; the log gets "
         "each weather fetched and set, and the request and every reply; the feed shows each weather set; the "
         "weather changes at once; the game's clock is left alone; the wind and the rain's strength are the game's "
         "own; snow falls but does not lie; story missions get the real weather too; the requests go over HTTPS."},
        {"a transition and the place's clock",
         [](SettingsFile& s) {
             // 45 comes back as "each change of weather takes 45 s", and SYNC_CLOCK 1 as the
             // place's time.
             s.transitionSeconds = "45";
             s.syncClock = "1";
         },
         "ok: on at start (Ctrl+W switches it off and on); LOCATION \"London\"; your own API key (ending in cdef); "
         "the log gets each weather fetched and set; the feed shows each weather set; each change of weather takes "
         "45 s; the game's clock shows the place's time; the wind and the rain's strength are the game's own; snow "
         "falls but does not lie; story missions get the real weather too; the requests go over HTTPS."},
        {"the wind and the rain followed, snow on the ground",
         [](SettingsFile& s) {
             s.followWindAndRain = "1";
             s.snowOnGround = "1";
         },
         "ok: on at start (Ctrl+W switches it off and on); LOCATION \"London\"; your own API key (ending in cdef); "
         "the log gets each weather fetched and set; the feed shows each weather set; the weather changes at once; "
         "the game's clock is left alone; the wind and the rain's strength follow what was measured; snow lies on "
         "the ground when it snows (XMAS); story missions get the real weather too; the requests go over HTTPS."},
        {"plain HTTP", [](SettingsFile& s) { s.plainHttp = "1"; },
         "ok: on at start (Ctrl+W switches it off and on); LOCATION \"London\"; your own API key (ending in cdef); "
         "the log gets each weather fetched and set; the feed shows each weather set; the weather changes at once; "
         "the game's clock is left alone; the wind and the rain's strength are the game's own; snow falls but does "
         "not lie; story missions get the real weather too; the requests go over plain HTTP, where anyone on the "
         "network can read your key and place."},
        {"a file from before the optional elements",
         [](SettingsFile& s) {
             // Without the four optional elements, the file is told exactly as the defaults are.
             s.Without("TRANSITION_SECONDS")
                 .Without("SYNC_CLOCK")
                 .Without("FOLLOW_WIND_AND_RAIN")
                 .Without("SNOW_ON_GROUND");
         },
         "ok: on at start (Ctrl+W switches it off and on); LOCATION \"London\"; your own API key (ending in cdef); "
         "the log gets each weather fetched and set; the feed shows each weather set; the weather changes at once; "
         "the game's clock is left alone; the wind and the rain's strength are the game's own; snow falls but does "
         "not lie; story missions get the real weather too; the requests go over HTTPS."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This resets what earlier rows changed; the WriteSettings below then replaces the file,
        // which Check would otherwise leave alone.
        settings_ = SettingsFile{};
        settings_.apiKey = kKey;
        row.change(settings_);
        WriteSettings();
        EXPECT_EQ(LineOf(Check(), "settings"), row.expected);
    }
}

// With the wind and the rain followed, the reply line says what the
// plug-in would set of what was measured; with snow on the ground, a
// snowfall is XMAS.
TEST_F(CheckerTest, WhatWasMeasuredIsToldAsThePlugInWouldSetIt) {
    // The wind and rain figures expected below are what the check reads from the reply
    // WeatherReply builds for each code.
    const struct {
        const char* name;
        int code;
        const char* follow;
        const char* snow;
        const char* reply;
        const char* summary;
    } rows[] = {
        {"rain, followed", 501, "1", "0",
         "ok: condition 501 (moderate rain): Skyloom would set the weather to RAIN, the wind to 6.2 m/s from 220 "
         "degrees, the rain level to 0.35.",
         "Skyloom would set the weather to RAIN."},
        {"a calm clear sky: no direction, no rain", 800, "1", "0",
         "ok: condition 800 (clear sky): Skyloom would set the weather to EXTRASUNNY, the wind to 0.5 m/s.",
         "Skyloom would set the weather to EXTRASUNNY."},
        {"a blizzard beyond the game's strongest wind, snow on the ground", 602, "1", "1",
         "ok: condition 602 (heavy snow): Skyloom would set the weather to XMAS, the wind to 12.0 m/s from 350 "
         "degrees.",
         "Skyloom would set the weather to XMAS."},
        {"snow on the ground alone", 601, "0", "1", "ok: condition 601 (snow): Skyloom would set the weather to XMAS.",
         "Skyloom would set the weather to XMAS."},
        {"neither", 601, "0", "0", "ok: condition 601 (snow): Skyloom would set the weather to SNOW.",
         "Skyloom would set the weather to SNOW."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row rewrites the settings and sets its own answer before checking.
        settings_.followWindAndRain = row.follow;
        settings_.snowOnGround = row.snow;
        WriteSettings();
        Answer(weather_service::WeatherReply(row.code));
        check::Report report = Check();
        EXPECT_EQ(report.exitStatus, 0) << text_;
        EXPECT_EQ(LineOf(report, "reply"), row.reply);
        EXPECT_EQ(report.summary, row.summary);
    }
}

// With SYNC_CLOCK on, the reply's time zone says what the game's clock
// would show: the computer's UTC time plus the place's offset.
TEST_F(CheckerTest, TheClockIsToldAtThePlacesTime) {
    // 2026-06-21 12:05:30 UTC.
    constexpr int64_t kNoon = 1782043530;
    // The same reply with its <timezone> element removed. The erase length is the distance from
    // "<timezone>" to "</timezone>" plus 11, the length of "</timezone>", so both tags and their
    // content go.
    std::string noZone = weather_service::CurrentWeatherXml(500, "Lviv", kNoon);
    const size_t zone = noZone.find("<timezone>");
    noZone.erase(zone, noZone.find("</timezone>") - zone + 11);
    // For example, 12:05 UTC at UTC+02:00 gives 14:05. At UTC+05:45 it gives 17:50. With an offset
    // of 50400 s, which is 14 h, it gives 26:05, shown as 02:05.
    const struct {
        const char* name;
        Reply reply;
        const char* clock;
    } rows[] = {
        {"UTC+2", weather_service::WeatherReply(500, "Lviv", kNoon),
         "ok: the game's clock would show 14:05, the local time at Lviv (UTC+02:00)."},
        {"UTC-5", weather_service::WeatherReply(500, "New York", kNoon),
         "ok: the game's clock would show 07:05, the local time at New York (UTC-05:00)."},
        {"UTC+5:45", weather_service::WeatherReply(500, "Kathmandu", kNoon),
         "ok: the game's clock would show 17:50, the local time at Kathmandu (UTC+05:45)."},
        {"UTC+14, past midnight there", weather_service::WeatherReply(500, "Kiritimati", kNoon, 50400),
         "ok: the game's clock would show 02:05, the local time at Kiritimati (UTC+14:00)."},
        {"no time zone",
         {200, noZone, "application/xml"},
         "ok: the reply gives no time zone for Lviv, so Skyloom would leave the game's clock alone."},
    };
    // No Skyloom.xml exists yet, so the first Check writes one with SYNC_CLOCK on and the rows
    // need no WriteSettings.
    settings_.syncClock = "1";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets the computer's UTC time to the same instant the replies carry.
        SkyloomOsSetCalendar(kNoon);
        Answer(row.reply);
        check::Report report = Check();
        EXPECT_EQ(report.exitStatus, 0) << text_;
        EXPECT_EQ(LineOf(report, "clock"), row.clock) << text_;
        // The formatted report pads its status and topic into columns.
        EXPECT_NE(text_.find("  ok       clock     "), std::string::npos) << text_;
    }
    // Off, the clock is not looked at.
    settings_.syncClock = "0";
    // The file already exists, so it must be rewritten for the change to count.
    WriteSettings();
    EXPECT_EQ(LineOf(Check(), "clock"), "(no clock line)");
}

TEST_F(CheckerTest, EachRefusalGetsTheMessageThePlugInWouldShow) {
    struct Row {
        const char* name;
        Reply reply;
        const char* message;
    } rows[] = {
        {"invalid key", weather_service::InvalidKeyReply(),
         "Invalid API key, if you entered your own check to make sure it's correct, otherwise add your own or "
         "contact the author of the mod (Brannoch)."},
        {"unknown city", weather_service::CityNotFoundReply(), "openweathermap.org error 404"},
        {"not found city",
         {200, "Error: Not found city"},
         "openweathermap.org did not find the desired city, please check for spelling errors"},
        {"server error", {500, "500 /proxy/data/2.5/weather"}, "openweathermap.org internal server error 500"},
        {"401",
         {401, "code 401"},
         "Too many requests to API key, please sign up at openweathermap.org, go to "
         "home.openweathermap.org/api_keys, copy the API key, and then paste it into Skyloom.xml between "
         "<API_KEY> and </API_KEY>"},
        {"a login page",
         {200, "<html>Sign in to the hotel network</html>"},
         "openweathermap.org did not return weather data. Returned string: <html>Sign in to the hotel "
         "network</html>"},
        {"no code",
         {200, "<current><city/></current>"},
         "openweathermap.org returned weather data without a condition code. Returned string: "
         "<current><city/></current>"},
        {"a code that is no number",
         {200, "<current><weather number=\"rain\"/></current>"},
         "openweathermap.org returned the condition code \"rain\", which is not a usable number (invalid stoi "
         "argument)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        check::Report report = Check();
        // The download itself succeeded, so the fetch line stays ok and only the reply is a
        // problem that fails the run.
        EXPECT_EQ(report.exitStatus, 1);
        EXPECT_EQ(LineOf(report, "fetch").rfind("ok: ", 0), 0u) << text_;
        EXPECT_EQ(LineOf(report, "reply"), std::string("PROBLEM: Skyloom would log and post \"") + row.message +
                                               "\" (README.txt, under MESSAGES, says what to do).");
        // The summary goes on to quote the reply, so only its start is compared.
        EXPECT_EQ(report.summary.rfind("Skyloom would not set the weather: the weather service's reply: \"", 0), 0u)
            << report.summary;
    }
}

// A condition with no game weather is the day's weather, not a fault of
// the set-up: the check says the set-up is right.
TEST_F(CheckerTest, ACodeOutsideTheTableIsNoProblemOfTheSetUp) {
    // 731 is a condition outside the plug-in's table. It still gives exit status 0 and not a
    // single PROBLEM in the report.
    Answer(weather_service::WeatherReply(731));
    check::Report report = Check();
    EXPECT_EQ(report.exitStatus, 0) << text_;
    EXPECT_EQ(LineOf(report, "reply"),
              "ok: condition 731 (" + weather_service::ConditionDescription(731) +
                  ") has no game weather in Skyloom's table: Skyloom would leave the game's weather as it is until "
                  "the next condition it knows.");
    EXPECT_EQ(report.summary,
              "The set-up is right. Skyloom would leave the weather as it is until the next condition it knows.");
    EXPECT_EQ(text_.find("PROBLEM"), std::string::npos) << text_;
}

TEST_F(CheckerTest, FailedDownloadsSayWhy) {
    Reply silent = weather_service::WeatherReply(500);
    // Nothing is sent and the connection is held open. That is the silence Check's loop answers by
    // moving the tick past the download's time-out.
    silent.sendOnly = 0;
    silent.end = Reply::End::kHold;
    struct Row {
        const char* name;
        Reply reply;
        const char* why;
    } rows[] = {
        {"over 2000 bytes",
         {200, std::string(2001, ' ')},
         "the reply was over 2000 bytes, which is no reply of the weather service (a public network's login page, "
         "for instance)"},
        {"a silent server", silent, "no answer within the time-out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        check::Report report = Check();
        // Lets go of a connection still held from a silent row before the next row starts.
        service_.ReleaseHeld();
        EXPECT_EQ(report.exitStatus, 1);
        const std::string fetch = LineOf(report, "fetch");
        // " failed after " is followed by a duration that varies, so only the parts around it are
        // matched.
        EXPECT_NE(fetch.find(std::string(" failed after ")), std::string::npos) << fetch;
        EXPECT_NE(fetch.find(std::string(": ") + row.why +
                             ". Skyloom writes why in Skyloom.log, once until a fetch gets a reply "
                             "again, and tries again every minute."),
                  std::string::npos)
            << fetch;
        EXPECT_EQ(LineOf(report, "reply"), "PROBLEM: none came.");
        EXPECT_EQ(
            report.summary,
            std::string("Skyloom would not set the weather: no reply from the weather service (") + row.why + ").");
    }

    // Nothing listening where the requests go.
    SkyloomOsRouteHttpThrough(kClosedPort);
    const std::string fetch = LineOf(Check(), "fetch");
    EXPECT_NE(fetch.find(": no connection could be made: no network, or a firewall or proxy in the way."),
              std::string::npos)
        << fetch;
}

// The check gives its fetch two minutes, as the plug-in gives each of its
// own: a reply trickled a byte every 25 s, which no receive time-out ends,
// is given up at two minutes on the tick and not before, and its
// connection let go. The tick moves only while the service holds the
// connection silent; its next byte goes only when the test says.
TEST_F(CheckerTest, AFetchTrickledAByteEvery25SecondsIsGivenUpAtTwoMinutes) {
    const std::string weather = weather_service::CurrentWeatherXml(500);
    // Content-Length covers the whole body, so the reply is complete only once its last trickled
    // byte has arrived.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(weather.size()) +
        "\r\n\r\n";
    const struct {
        const char* name;
        size_t from;  // sent at once, then a byte a trickle
    } rows[] = {{"from its first byte: the open waits", 0}, {"after its headers: a read waits", head.size()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Reply trickled;
        trickled.raw = head + weather;
        trickled.trickleFrom = row.from;
        Answer(trickled);
        WriteSettings();
        // The count before this row, so the loop at the end can see this row's connection
        // abandoned.
        const size_t abandoned = service_.AbandonedReplies();
        // Moves the tick on first, so this row's start lies beyond every tick an earlier row used.
        SkyloomOsSetTick(tick_ += 1000);
        const uint32_t start = tick_;
        // The last tick the check has looked at, once it has acted on it.
        std::atomic<uint32_t> looked{start};
        // The check calls this once it has acted on a tick. Waiting for it makes each assertion
        // below see the download after the check has considered that tick.
        layout_.tickLooked = [&](uint32_t tick) { looked = tick; };
        check::Report report;
        // CheckGameFolder runs directly, not through Check, whose loop would move the tick on its
        // own while the connection is silenced.
        std::thread checking([&] { report = check::CheckGameFolder(game_, layout_); });
        WaitUntilSilenced(service_, 1);
        // Still going a moment before its two minutes too: once the check
        // has seen each tick, the download waits on, and takes a byte more.
        for (uint32_t after : {25000u, 50000u, 75000u, 100000u, kFetchLimitMs - 1}) {
            SkyloomOsSetTick(start + after);
            while (looked != start + after) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Inside its call: a download given up would have left it.
            const int waiting = Pending(service_).pending;
            EXPECT_EQ(waiting, 1) << "given up " << after << " ms after its start";
            // Once the download is gone there is nothing left to trickle to, and waiting for
            // silence would not end.
            if (waiting != 1) break;
            service_.Trickle();
            WaitUntilSilenced(service_, 1);
        }
        // Exactly kFetchLimitMs after the start, the download must be given up.
        SkyloomOsSetTick(tick_ = start + kFetchLimitMs);
        checking.join();
        // ASSERT stops the test here, so a fetch thread that never ended does not leave the loop
        // below waiting for ever.
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000)) << "the fetch's thread did not end";
        // Its connection is let go: the service's next byte finds it closed.
        service_.Trickle();
        while (service_.AbandonedReplies() == abandoned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The reason expected in both the fetch line and the summary.
        const char* why = "no whole answer within two minutes, so Skyloom gave up on it";
        EXPECT_NE(LineOf(report, "fetch").find(std::string(" failed after ")), std::string::npos);
        EXPECT_NE(LineOf(report, "fetch").find(std::string(": ") + why + ". Skyloom writes why"), std::string::npos)
            << LineOf(report, "fetch");
        EXPECT_EQ(LineOf(report, "reply"), "PROBLEM: none came.");
        EXPECT_EQ(report.summary,
                  std::string("Skyloom would not set the weather: no reply from the weather service (") + why + ").");
        EXPECT_EQ(report.exitStatus, 1);
    }
}

// Each certificate the service's TLS could present, as skyloom-check words
// it: a failed fetch, and the request (with the key) never sent.
TEST_F(CheckerTest, EachCertificateProblemIsExplained) {
    const std::string untrusted =
        "the service's certificate is not one this computer trusts: a proxy or security software that inspects "
        "connections is the usual cause";
    struct Row {
        const char* name;
        loopback::Certificate certificate;
        bool trusted;  // the test CA handed to WinInet
        std::string why;
    } rows[] = {
        {"the test CA not trusted", loopback::Certificate::kTrusted, false, untrusted},
        {"a CA nobody trusts, its leaf alone", loopback::Certificate::kUntrustedLeafAlone, true, untrusted},
        {"a CA nobody trusts, with its chain", loopback::Certificate::kUntrustedWithChain, true, untrusted},
        {"another name", loopback::Certificate::kOtherName, true,
         "the certificate that answered is for another name than the service's: something on the network answered "
         "in its place"},
        {"out of date", loopback::Certificate::kExpired, true,
         "the service's certificate is out of date by this computer's clock: the computer's date or time is the "
         "usual cause"},
        {"for client authentication only", loopback::Certificate::kClientOnly, true,
         "the service's certificate is invalid: something on the network answered in its place"},
        {"no TLS at all", loopback::Certificate::kPlain, true,
         "no secure connection could be set up: something on the network does not let HTTPS through"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row presents one kind of certificate over TLS. In the first row, the CA it comes
        // from is not handed to the connection as trusted.
        service_.UseTls({row.certificate});
        SkyloomWinInetTrustTestCa(row.trusted ? loopback::TestCaPem().c_str() : nullptr);
        check::Report report = Check();
        EXPECT_EQ(report.exitStatus, 1);
        const std::string fetch = LineOf(report, "fetch");
        EXPECT_NE(fetch.find(": " + row.why + ". Skyloom writes why in Skyloom.log"), std::string::npos) << fetch;
        EXPECT_EQ(report.summary,
                  "Skyloom would not set the weather: no reply from the weather service (" + row.why + ").");
    }
    // Every row failed before its request was sent, so the key never crossed a connection that was
    // not right.
    EXPECT_EQ(Requests(), 0) << "a request went out over a connection that was not right";
    // One tunnel per row shows that each row did reach the service and failed in TLS, not before
    // it.
    EXPECT_EQ(service_.Tunnels().size(), std::size(rows));
}

TEST_F(CheckerTest, ASettingsFileThePlugInCannotUseIsQuotedAndNothingIsFetched) {
    struct Row {
        const char* name;
        std::string file;  // empty: no Skyloom.xml
        const char* line;
        const char* summary;
    } rows[] = {
        {"missing", "",
         "PROBLEM: Skyloom would post \"Skyloom.xml could not be read: the file was not found or could not be "
         "opened\" and stay off until the game is restarted. Copy Skyloom.xml from the zip into this folder, beside "
         "Skyloom.asi.",
         "Skyloom would not set the weather: Skyloom.xml: \"Skyloom.xml could not be read: the file was not found or "
         "could not be opened\"."},
        {"broken", "<SETTINGS><ENABLED_ON_STARTUP>1</SETTINGS>",
         "PROBLEM: Skyloom would post \"Skyloom.xml is not well-formed XML: ", nullptr},
        {"an element missing", SettingsFile{}.Without("LOCATION").Text(),
         "PROBLEM: Skyloom would post \"Skyloom.xml: the element LOCATION is missing from SETTINGS\" and stay off "
         "until the game is restarted. Compare the file with the Skyloom.xml from the zip, or start again from that "
         "one.",
         nullptr},
        {"a word for a number", SettingsFile{}.With("LOG_URL_AND_RESPONSE", "true").Text(),
         "PROBLEM: Skyloom would post \"invalid stoi argument\" (the value of LOG_URL_AND_RESPONSE is not a number "
         "Skyloom can read) and stay off until the game is restarted. Write a number there, as the comments in "
         "Skyloom.xml show (1, 0, 17, 0x57).",
         "Skyloom would not set the weather: Skyloom.xml: \"invalid stoi argument\"."},
        {"a number too large", SettingsFile{}.With("HOLD_KEY", "2147483648").Text(),
         "PROBLEM: Skyloom would post \"stoi argument out of range\" (the value of HOLD_KEY is not a number Skyloom "
         "can read)",
         nullptr},
        {"a transition too long", SettingsFile{}.With("TRANSITION_SECONDS", "900").Text(),
         "PROBLEM: Skyloom would post \"Skyloom.xml: the element TRANSITION_SECONDS must be a number from 0 to 600\" "
         "and stay off until the game is restarted. Write a number in that range there; the comments in Skyloom.xml "
         "say what each value does.",
         "Skyloom would not set the weather: Skyloom.xml: \"Skyloom.xml: the element TRANSITION_SECONDS must be a "
         "number from 0 to 600\"."},
        {"coordinates beyond the Earth's", SettingsFile{}.With("LOCATION", "95.5,10.0").Text(),
         "PROBLEM: Skyloom would post \"Skyloom.xml: the element LOCATION must give a latitude from -90 to 90 first, "
         "as in 49.8383,24.0232\" and stay off until the game is restarted. Write a number in that range there; the "
         "comments in Skyloom.xml say what each value does.",
         nullptr},
        {"a city id without its number", SettingsFile{}.With("LOCATION", "id:12a").Text(),
         "PROBLEM: Skyloom would post \"Skyloom.xml: the element LOCATION must give the city's number after id:, as "
         "in id:702550\" and stay off until the game is restarted. Compare the file with the Skyloom.xml from the "
         "zip, or start again from that one.",
         nullptr},
    };
    // Rows with a null summary compare only the start of the settings line.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is removed each time, so the "missing" row finds none and every other row reads
        // only its own file.
        fs::remove(game_ / "Skyloom.xml");
        noSettings_ = row.file.empty();
        if (!row.file.empty()) Write("Skyloom.xml", row.file);
        check::Report report = Check();
        EXPECT_EQ(report.exitStatus, 1);
        EXPECT_EQ(LineOf(report, "settings").rfind(row.line, 0), 0u) << LineOf(report, "settings");
        if (row.summary != nullptr) {
            EXPECT_EQ(report.summary, row.summary);
        }
        // A settings problem stops the fetch, so the server gets no request.
        EXPECT_EQ(LineOf(report, "fetch"), "PROBLEM: not tried: Skyloom.xml must be right first.");
        EXPECT_EQ(Requests(), 0);
    }
}

// The folder is read by its path: the current directory stays where it was,
// and its own Skyloom.xml is not the one checked.
TEST_F(CheckerTest, TheFolderIsCheckedWhereItIsAndTheCurrentDirectoryStays) {
    // The game folder's file lacks LOCATION while the current directory holds a good one. An ok
    // settings line would mean the wrong file was read.
    Write("Skyloom.xml", SettingsFile(settings_).Without("LOCATION").Text());
    TempWorkingDirectory::Write("Skyloom.xml", settings_.Text());
    const fs::path before = fs::current_path();
    check::Report report = Check();
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(LineOf(report, "settings").rfind("PROBLEM: Skyloom would post \"Skyloom.xml: the element LOCATION", 0),
              0u)
        << text_;

    // A folder given relative to the current directory.
    fs::create_directories("inner");
    fs::current_path("inner");
    // Called directly with "../game". report.folder must come back as the absolute path of game_,
    // and the current directory must stay "inner".
    report = check::CheckGameFolder(fs::path("..") / "game", layout_);
    EXPECT_EQ(fs::current_path(), before / "inner");
    EXPECT_EQ(report.folder, game_.string());
    EXPECT_EQ(LineOf(report, "settings").rfind("PROBLEM: Skyloom would post \"Skyloom.xml: the element LOCATION", 0),
              0u)
        << LineOf(report, "settings");
    // Puts the current directory back for the tests that follow.
    fs::current_path(before);
}

TEST_F(CheckerTest, AFolderThatIsNoFolderIsSaidSoAndNothingIsFetched) {
    const struct {
        const char* name;
        fs::path folder;
        const char* line;
    } rows[] = {
        {"not there", game_ / "nowhere", "PROBLEM: the folder cannot be entered: No such file or directory."},
        {"a file", game_ / "Skyloom.asi", "PROBLEM: the folder cannot be entered: Not a directory."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // No settings are read in either case, so the settings line carries the error from
        // entering the folder.
        check::Report report = check::CheckGameFolder(row.folder, layout_);
        EXPECT_EQ(LineOf(report, "settings"), row.line);
        EXPECT_EQ(LineOf(report, "fetch"), "PROBLEM: not tried: Skyloom.xml must be right first.");
        EXPECT_EQ(report.summary, "Skyloom would not set the weather: the script hook is not in the folder.");
        EXPECT_EQ(report.exitStatus, 1);
    }
    // Neither row may send a request.
    EXPECT_EQ(Requests(), 0);
}

TEST_F(CheckerTest, TheFolderHoldsTheScriptHookAndOneCopyOfSkyloom) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // besides Skyloom.xml
        const char* line;
        const char* stops;  // null: nothing stops it
    } rows[] = {
        {"another mod beside it",
         {{"ScriptHookV.dll", "MZ"}, {"Skyloom.asi", "MZ"}, {"OtherMod.asi", "MZ"}},
         "ok: ScriptHookV.dll and Skyloom.asi are here, one copy of Skyloom.",
         nullptr},
        {"the diagnostic build alone",
         {{"ScriptHookV.dll", "MZ"}, {"Skyloom-diag.asi", "MZ"}},
         "ok: ScriptHookV.dll and Skyloom-diag.asi are here, one copy of Skyloom.",
         nullptr},
        {"no Skyloom.asi",
         {{"ScriptHookV.dll", "MZ"}, {"OtherMod.asi", "MZ"}},
         "PROBLEM: Skyloom.asi is not here: copy it from the zip into this folder, beside ScriptHookV.dll.",
         "Skyloom.asi is not in the folder"},
        {"both builds",
         {{"ScriptHookV.dll", "MZ"}, {"Skyloom-diag.asi", "MZ"}, {"Skyloom.asi", "MZ"}},
         "PROBLEM: Skyloom.asi and Skyloom-diag.asi are both Skyloom:",
         "2 copies of Skyloom are installed"},
        {"a renamed copy",
         {{"ScriptHookV.dll", "MZ"}, {"Skyloom.asi", "MZ"}, {"weather (1).ASI", PluginBytes()}},
         "PROBLEM: Skyloom.asi and weather (1).ASI are both Skyloom:",
         "2 copies of Skyloom are installed"},
        {"no script hook",
         {{"Skyloom.asi", "MZ"}},
         "PROBLEM: ScriptHookV.dll is not here, so nothing would load Skyloom:",
         "the script hook is not in the folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears every file but Skyloom.xml, so each row's folder holds exactly its own files.
        for (const auto& entry : fs::directory_iterator(game_))
            if (entry.path().filename() != "Skyloom.xml") fs::remove(entry.path());
        // Skyloom.asi and Skyloom-diag.asi count as copies by their names even with "MZ" alone.
        // Any other name counts only with PluginBytes in it.
        for (const auto& [name, bytes] : row.files) Write(name, bytes);
        check::Report report = Check();
        EXPECT_EQ(LineOf(report, "folder").rfind(row.line, 0), 0u) << LineOf(report, "folder");
        // The rest is checked all the same.
        EXPECT_EQ(LineOf(report, "reply"), "ok: condition 500 (light rain): Skyloom would set the weather to RAIN.");
        if (row.stops == nullptr) {
            EXPECT_EQ(report.exitStatus, 0);
        } else {
            EXPECT_EQ(report.exitStatus, 1);
            // The summary names the problem that stops the plug-in.
            EXPECT_EQ(report.summary, std::string("Skyloom would not set the weather: ") + row.stops + ".");
        }
    }
}

TEST_F(CheckerTest, OnLinuxASimulatorGameFolderNeedsOnlyItsSettings) {
    fs::remove(game_ / "ScriptHookV.dll");
    fs::remove(game_ / "Skyloom.asi");
    // The plug-in sits in a bin folder beside the game folder, not inside it.
    layout_.simulatorPlugin = game_.parent_path() / "bin" / "Skyloom.so";
    check::Report report = Check();
    EXPECT_EQ(LineOf(report, "folder").rfind("PROBLEM: skyloom-sim's game folder, but there is no plug-in at ", 0), 0u)
        << text_;
    EXPECT_EQ(report.exitStatus, 1);

    fs::create_directories(game_.parent_path() / "bin");
    // The literal is split so that "E" is not read as part of the hex escape \x7f. The file starts
    // with the bytes 0x7F, E, L, F.
    TempWorkingDirectory::Write(layout_.simulatorPlugin->string(),
                                "\x7f"
                                "ELF");
    report = Check();
    EXPECT_EQ(LineOf(report, "folder"), "ok: skyloom-sim's game folder: skyloom-sim loads " +
                                            layout_.simulatorPlugin->string() + " into its own script hook.");
    EXPECT_EQ(report.exitStatus, 0);
}

// The program itself: its folder argument, its exit status, its usage.
TEST(CheckerProgramTest, ChecksTheFolderItIsGivenAndSaysHowItIsUsed) {
    TempWorkingDirectory workdir{"skyloom-check-program"};
    // Starts the program and returns its exit status. Each run's output is read back from out.txt
    // and err.txt.
    auto run = [](const std::vector<std::string>& args) {
        return WaitForProgram(StartProgram(SKYLOOM_CHECK_PATH, args));
    };
    fs::create_directories("empty");
    // Routes requests to a closed port, so a run that fetches reaches nothing on the network.
    SkyloomOsRouteHttpThrough(kClosedPort);
    EXPECT_EQ(run({"empty"}), 1);
    const std::string out = TempWorkingDirectory::Read("out.txt");
    // The folder argument "empty" is shown as an absolute path on the first line, after the
    // program's version.
    EXPECT_EQ(
        out.rfind(
            "skyloom-check " SKYLOOM_VERSION ": the game folder " + (fs::current_path() / "empty").string() + "\n", 0),
        0u)
        << out;
    EXPECT_NE(out.find("\nSkyloom would not set the weather: "), std::string::npos) << out;
    // A mistake is named, and nothing is checked (an empty err.txt would be a check).
    struct Row {
        std::vector<std::string> args;
        const char* mistake;
    } rows[] = {
        {{"one", "two"}, "unexpected argument \"two\""},
        {{"--colour"}, "unknown option --colour"},
        {{"--"}, "unknown option --"},
        {{"-5"}, "FOLDER cannot start with '-': -5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mistake);
        EXPECT_EQ(run(row.args), 2);
        EXPECT_EQ(TempWorkingDirectory::Read("err.txt"),
                  std::string("skyloom-check: ") + row.mistake + "\nusage: skyloom-check [FOLDER]\n");
        EXPECT_EQ(TempWorkingDirectory::Read("out.txt"), "");
    }
    // Asked, it says how it is used and what its exit status means, and checks nothing.
    EXPECT_EQ(run({"--help"}), 0);
    const std::string help = TempWorkingDirectory::Read("out.txt");
    EXPECT_EQ(help.rfind("usage: skyloom-check [FOLDER]\n", 0), 0u) << help;
    EXPECT_NE(help.find("Exit status: 0 when the set-up is right"), std::string::npos) << help;
    // The help text alone must not contain "the game folder", which a check's first line would.
    EXPECT_EQ(help.find("the game folder"), std::string::npos) << "a check ran:\n" << help;
}

}  // namespace
