// The controller in the simulated game: settings errors, the toggle chord,
// the status text, applying the fetched weather, and the tick's wrap.
#include <algorithm>
#include <bit>
#include <ctime>

#include "host/native_hashes.h"
#include "linked_plugin_harness.h"
#include "settings_file.h"
#include "weather/fetch_worker.h"

namespace {

constexpr int kControl = VK_CONTROL, kW = 'W';

std::string Settings(const std::string& enabled = "1", const std::string& holdKey = "17",
                     const std::string& logSet = "1", const std::string& notifySet = "1") {
    SettingsFile file;
    file.enabled = enabled;
    file.holdKey = holdKey;
    file.logWhenGetSetWeather = logSet;
    file.notifyWhenSetWeather = notifySet;
    return file.Text();
}

class ControllerTest : public LinkedPluginTest {
protected:
    // Loads with settings and runs the first frame at tick. The fetch that
    // frame starts fails at the closed port and writes why: it is waited
    // for and its line dropped, so that the log holds the controller's own.
    void Start(const std::string& settings, uint32_t tick = 100000) {
        WriteFile("Skyloom.xml", settings);
        Load();
        now_ = tick;
        Frame(now_);
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        std::filesystem::remove("Skyloom.log");
    }

    // Frames of 16 ms, each one polled.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame(now_ += 16);
    }

    // Press and release the chord's keys, a frame after each change.
    void Chord(bool withHold = true) {
        if (withHold) Key(kControl, true);
        Key(kW, true);
        Frames(1);
        Key(kW, false);
        Frames(1);
        if (withHold) Key(kControl, false);
        Frames(1);
    }

    std::string StatusShown() {
        auto drawn = hook::DrawnThisFrame();
        return drawn.empty() ? "" : drawn.back().text;
    }

    // The calls of those natives, by name and arguments.
    static std::vector<std::string> CallsOf(std::initializer_list<uint64_t> hashes) {
        std::vector<std::string> calls;
        for (const auto& call : hook::Calls())
            for (uint64_t hash : hashes)
                if (call.hash == hash) calls.push_back(call.name + (call.args.empty() ? "" : " " + call.args));
        return calls;
    }

    static std::vector<std::string> WeatherCalls() {
        return CallsOf({native::kIsNextWeatherType, native::kClearPersistentWeather, native::kClearOverrideWeather,
                        native::kSetPersistentWeather, native::kSetWeatherOverTimePersist});
    }

    static std::vector<std::string> ClockCalls() { return CallsOf({native::kPauseClock, native::kSetClockTime}); }

    void StartWithTheClock(int64_t utc, int32_t offset);

    uint32_t now_ = 0;
};

TEST_F(ControllerTest, BrokenSettingsEndTheControllerWithAMessage) {
    struct Row {
        const char* name;
        std::string file;  // empty: no file at all
        const char* message;
    } rows[] = {
        {"missing file", "", "Skyloom.xml could not be read"},
        {"not XML", "<SETTINGS><ENABLED", "Skyloom.xml is not well-formed XML"},
        {"no SETTINGS", "<OPTIONS/>", "Skyloom.xml has no SETTINGS element"},
        {"flag as a word", Settings("true"), "invalid stoi argument"},
        {"key out of range", Settings("1", "2147483648"), "stoi argument out of range"},
        {"missing element", "<SETTINGS><ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP></SETTINGS>", "HOLD_KEY"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hook::ResetRecords();
        std::filesystem::remove("Skyloom.log");
        std::filesystem::remove("Skyloom.xml");
        if (!row.file.empty()) WriteFile("Skyloom.xml", row.file);
        Load();
        Frames(3);
        auto log = LogMessages();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(row.message), std::string::npos) << log[0];
        auto feed = hook::Feed();
        ASSERT_EQ(feed.size(), 1u);
        EXPECT_EQ(feed[0].text, log[0]);
        EXPECT_TRUE(feed[0].important);
        // Three feed natives and nothing else: no status text, no weather.
        EXPECT_EQ(hook::Calls().size(), 3u);
        EXPECT_EQ(hook::LiveScripts(), 0u);
        Unload();
    }
}

TEST_F(ControllerTest, ChordTogglesAndShowsTheNewStateFor2500Ms) {
    Start(Settings("1"));
    Frames(5);
    EXPECT_EQ(StatusShown(), "") << "no status text before the first toggle";
    Chord();
    EXPECT_EQ(StatusShown(), "Skyloom disabled");
    uint32_t toggledAt = now_ - 16;  // the release was seen a frame ago
    while (now_ + 16 < toggledAt + 2500) {
        Frames(1);
        ASSERT_EQ(StatusShown(), "Skyloom disabled") << "at " << now_ - toggledAt << " ms";
    }
    Frames(1);
    EXPECT_EQ(StatusShown(), "");
    Chord();
    EXPECT_EQ(StatusShown(), "Skyloom enabled");
}

TEST_F(ControllerTest, ChordFiresOnlyOnReleaseWithTheHoldKeyHeld) {
    Start(Settings("0"));
    // Holding the press key does nothing.
    Key(kW, true);
    Frames(10);
    EXPECT_EQ(StatusShown(), "");
    // Press first, hold key after, release press: fires.
    Key(kControl, true);
    Frames(1);
    Key(kW, false);
    Frames(1);
    EXPECT_EQ(StatusShown(), "Skyloom enabled");
    Key(kControl, false);
    Frames(200);

    // Hold key let go before the press key: no toggle, and the latch is gone.
    Key(kControl, true);
    Key(kW, true);
    Frames(1);
    Key(kControl, false);
    Frames(1);
    Key(kW, false);
    Frames(1);
    Key(kControl, true);
    Frames(3);
    EXPECT_EQ(StatusShown(), "");
    Key(kControl, false);

    // A press and release both between two polls are not seen.
    Frame(now_ += 16);
    Key(kW, true);
    Frame(now_ += 2);  // throttled: no poll
    Key(kW, false);
    Frames(3);
    EXPECT_EQ(StatusShown(), "");
}

TEST_F(ControllerTest, WithoutHoldKeyEveryReleaseToggles) {
    Start(Settings("1", "-1"));
    const char* expected[] = {"Skyloom disabled", "Skyloom enabled", "Skyloom disabled"};
    for (const char* status : expected) {
        Chord(false);
        EXPECT_EQ(StatusShown(), status);
    }
}

TEST_F(ControllerTest, NewWeatherIsAppliedClearingFirst) {
    Start(Settings());
    Frames(3);
    EXPECT_TRUE(WeatherCalls().empty()) << "nothing to apply before a fetch";
    StoreWeather(kWeatherRain);
    Frames(1);
    std::vector<std::string> expected = {"clear persistent weather", "clear override weather",
                                         "set persistent weather \"RAIN\""};
    EXPECT_EQ(WeatherCalls(), expected);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Set weather to RAIN"});
    auto feed = hook::Feed();
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].text, "Set weather to RAIN");
    EXPECT_FALSE(feed[0].important);

    // While the game heads for it: only the query, nothing logged or posted.
    hook::ResetRecords();
    hook::EditWorld([](hook::World& world) { world.nextWeather = "RAIN"; });
    Frames(20);
    for (const auto& call : WeatherCalls()) EXPECT_EQ(call, "is next weather type \"RAIN\"");
    EXPECT_EQ(WeatherCalls().size(), 20u);
    EXPECT_TRUE(hook::Feed().empty());
    EXPECT_EQ(LogMessages().size(), 1u);

    // The game leaves it: applied again, and said again.
    hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
    hook::ResetRecords();
    Frames(1);
    expected.insert(expected.begin(), "is next weather type \"RAIN\"");
    EXPECT_EQ(WeatherCalls(), expected);
    EXPECT_EQ(LogMessages().size(), 2u);
    EXPECT_EQ(hook::Feed().size(), 1u);

    // A new name replaces it.
    hook::ResetRecords();
    StoreWeather(kWeatherSnow);
    Frames(1);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "SNOW");
    EXPECT_EQ(LogMessages().back(), "Set weather to SNOW");
}

TEST_F(ControllerTest, SentinelStopsReapplyingButKeepsTheWeather) {
    Start(Settings());
    StoreWeather(kWeatherClouds);
    Frames(1);
    StoreWeather(kWeatherError);
    hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
    hook::ResetRecords();
    Frames(10);
    EXPECT_TRUE(WeatherCalls().empty());
    EXPECT_EQ(LogMessages().size(), 1u);
}

TEST_F(ControllerTest, SwitchesOffMeanSilentApplies) {
    Start(Settings("1", "17", "0", "0"));
    StoreWeather(kWeatherFoggy);
    Frames(1);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "FOGGY");
    EXPECT_FALSE(std::filesystem::exists("Skyloom.log"));
    EXPECT_TRUE(hook::Feed().empty());
}

TEST_F(ControllerTest, DisabledAppliesNothingUntilEnabled) {
    Start(Settings("0"));
    StoreWeather(kWeatherThunder);
    Frames(10);
    EXPECT_TRUE(WeatherCalls().empty());
    Chord();
    EXPECT_EQ(hook::GetWorld().persistentWeather, "THUNDER");
    // Disabling leaves the game's weather as it is.
    Chord();
    hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
    hook::ResetRecords();
    Frames(10);
    EXPECT_TRUE(WeatherCalls().empty());
    EXPECT_EQ(hook::GetWorld().persistentWeather, "THUNDER");
}

TEST_F(ControllerTest, ThrottlePollsAtMostOnceIn5Ms) {
    Start(Settings());
    StoreWeather(kWeatherRain);
    hook::EditWorld([](hook::World& world) { world.nextWeather = "RAIN"; });
    Frame(now_ += 16);
    hook::ResetRecords();
    // Frames 1 ms apart: one poll (one weather query) every 5 ms.
    for (int i = 0; i < 20; ++i) Frame(now_ += 1);
    EXPECT_EQ(WeatherCalls().size(), 4u);
    // Throttled frames still draw the status text.
    Chord();
    hook::ResetRecords();
    Frame(now_ + 1);
    EXPECT_EQ(StatusShown(), "Skyloom disabled");
}

TEST_F(ControllerTest, PollingAndApplyingGoOnAcrossTheTickWrap) {
    Start(Settings("1"), 0xFFFFFF00u);
    Frames(20);  // crosses 2^32
    ASSERT_LT(now_, 0x1000u);
    StoreWeather(kWeatherSmog);
    Frames(1);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "SMOG");
    Chord();
    EXPECT_EQ(StatusShown(), "Skyloom disabled");
}

// Settings with a transition and the place's clock.
std::string PlaceSettings(const std::string& seconds, const std::string& syncClock) {
    SettingsFile file;
    file.transitionSeconds = seconds;
    file.syncClock = syncClock;
    return file.Text();
}

// The calendar's seconds at a UTC date and time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return static_cast<int64_t>(timegm(&utc));
}

TEST_F(ControllerTest, ATransitionGivesTheGameTheSecondsAsAFloat) {
    const struct {
        const char* seconds;
        uint32_t bits;  // 1.0f, 30.0f, 600.0f
        const char* shown;
    } rows[] = {{"1", 0x3F800000u, "1"}, {"30", 0x41F00000u, "30"}, {"0x258", 0x44160000u, "600"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        hook::ResetRecords();
        hook::ResetWorld();
        std::filesystem::remove("Skyloom.log");
        Start(PlaceSettings(row.seconds, "0"));
        StoreWeather(kWeatherRain);
        Frames(1);
        const std::vector<std::string> expected = {"clear persistent weather", "clear override weather",
                                                   std::string("set weather over time \"RAIN\", ") + row.shown};
        EXPECT_EQ(WeatherCalls(), expected) << "no at-once change beside the transition";
        for (const auto& call : hook::Calls()) {
            if (call.hash != native::kSetWeatherOverTimePersist) continue;
            EXPECT_EQ(call.raw.at(1), uint64_t{row.bits});
        }
        // Said once, as the change starts.
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"Set weather to RAIN"});
        ASSERT_EQ(hook::Feed().size(), 1u);
        EXPECT_EQ(hook::GetWorld().transitionTo, "RAIN");
        Unload();
    }
}

TEST_F(ControllerTest, AWeatherTheGameDriftsFromIsPutBackOverTimeDuringATransitionAndAfterIt) {
    Start(PlaceSettings("30", "0"));
    StoreWeather(kWeatherRain);
    Frames(1);
    const std::string overTime = "set weather over time \"RAIN\", 30";
    // Ten seconds in, the game heads for RAIN: nothing more is done.
    hook::ResetRecords();
    for (int i = 0; i < 625; ++i) Frames(1);
    for (const auto& call : WeatherCalls()) ASSERT_EQ(call, "is next weather type \"RAIN\"");
    EXPECT_GT(hook::GetWorld().transitionProgress, 0.3f);
    EXPECT_LT(hook::GetWorld().transitionProgress, 0.4f);

    struct Drift {
        const char* when;
        int framesFirst;  // of 16 ms, after the last apply
    } drifts[] = {{"during the transition", 0}, {"after it", 2000}};
    for (const auto& drift : drifts) {
        SCOPED_TRACE(drift.when);
        Frames(drift.framesFirst);
        EXPECT_EQ(hook::GetWorld().transitionTo.empty(), drift.framesFirst > 0);
        hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
        hook::ResetRecords();
        Frames(1);
        const std::vector<std::string> expected = {"is next weather type \"RAIN\"", "clear persistent weather",
                                                   "clear override weather", overTime};
        EXPECT_EQ(WeatherCalls(), expected);
        EXPECT_EQ(hook::Feed().size(), 1u) << "the put-back is said as every change is";
    }
    Frames(2000);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
}

TEST_F(ControllerTest, TheClockShowsThePlacesLocalTime) {
    const struct {
        const char* name;
        int64_t utc;
        int32_t offset;
        const char* set;  // SET_CLOCK_TIME's arguments
    } rows[] = {
        {"UTC+2", Utc(2026, 6, 21, 12, 0, 5), 7200, "14, 0, 5"},
        {"UTC-5", Utc(2026, 6, 21, 12, 0, 5), -18000, "7, 0, 5"},
        {"UTC+5:45", Utc(2026, 6, 21, 12, 0, 5), 20700, "17, 45, 5"},
        {"UTC+0", Utc(2026, 6, 21, 12, 0, 5), 0, "12, 0, 5"},
        {"past local midnight, before UTC's", Utc(2026, 6, 21, 23, 30, 10), 7200, "1, 30, 10"},
        {"before local midnight, past UTC's", Utc(2026, 6, 22, 2, 15, 0), -18000, "21, 15, 0"},
        {"at local midnight", Utc(2026, 12, 31, 18, 15, 0), 20700, "0, 0, 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hook::ResetRecords();
        hook::ResetWorld();
        Start(PlaceSettings("0", "1"));
        SkyloomOsSetCalendar(row.utc);
        Frames(3);
        EXPECT_TRUE(ClockCalls().empty()) << "the offset is not known before a reply";
        StoreWeather(kWeatherClouds, row.offset);
        Frames(1);
        const std::vector<std::string> expected = {"pause clock 1", std::string("set clock time ") + row.set};
        EXPECT_EQ(ClockCalls(), expected);
        EXPECT_TRUE(hook::GetWorld().clockPaused);
        Unload();
    }
}

// Starts with the place's clock on, at that calendar, and applies a reply
// with that offset, which takes the clock.
void ControllerTest::StartWithTheClock(int64_t utc, int32_t offset) {
    Start(PlaceSettings("0", "1"));
    SkyloomOsSetCalendar(utc);
    StoreWeather(kWeatherClouds, offset);
    Frames(1);
}

TEST_F(ControllerTest, TheClockIsSetAgainWhenTheMinuteTurnsAndWhenTheOffsetChanges) {
    StartWithTheClock(Utc(2026, 6, 21, 12, 0, 50), 7200);
    EXPECT_EQ(ClockCalls(), (std::vector<std::string>{"pause clock 1", "set clock time 14, 0, 50"}));
    // Ten seconds of frames: nothing until the minute turns, then once.
    hook::ResetRecords();
    for (int i = 0; i < 620; ++i) Frames(1);
    EXPECT_TRUE(ClockCalls().empty()) << "before " << now_;
    for (int i = 0; i < 10; ++i) Frames(1);
    EXPECT_EQ(ClockCalls(), std::vector<std::string>{"set clock time 14, 1, 0"});
    // A reply with another offset moves the clock at once.
    hook::ResetRecords();
    StoreWeather(kWeatherClouds, -18000);
    Frames(1);
    EXPECT_EQ(ClockCalls(), std::vector<std::string>{"set clock time 7, 1, 0"});
    // A reply without one: the place's time is no longer known, and the game gets its clock back.
    hook::ResetRecords();
    StoreWeather(kWeatherClouds, kUtcOffsetUnknown);
    Frames(3);
    EXPECT_EQ(ClockCalls(), std::vector<std::string>{"pause clock 0"});
    EXPECT_FALSE(hook::GetWorld().clockPaused);
}

TEST_F(ControllerTest, WithoutTheNewSettingsNothingTouchesTheClockOrTheTransition) {
    SettingsFile older;
    older.Without("TRANSITION_SECONDS").Without("SYNC_CLOCK");
    Start(older.Text());
    StoreWeather(kWeatherRain, 7200);
    Frames(3);
    EXPECT_EQ(WeatherCalls(),
              (std::vector<std::string>{"clear persistent weather", "clear override weather",
                                        "set persistent weather \"RAIN\"", "is next weather type \"RAIN\"",
                                        "is next weather type \"RAIN\""}));
    EXPECT_TRUE(ClockCalls().empty());
}

TEST_F(ControllerTest, TheChordAndTheControllersEndGiveTheClockBack) {
    StartWithTheClock(Utc(2026, 6, 21, 12, 0, 0), 3600);
    ASSERT_TRUE(hook::GetWorld().clockPaused);
    hook::ResetRecords();
    Chord();
    EXPECT_EQ(ClockCalls(), std::vector<std::string>{"pause clock 0"});
    EXPECT_FALSE(hook::GetWorld().clockPaused);
    // Off, Skyloom leaves the clock alone, past the minute's turn too.
    hook::ResetRecords();
    Frames(5000);
    EXPECT_TRUE(ClockCalls().empty());
    // On again, it takes the clock again.
    Chord();
    EXPECT_EQ(ClockCalls().front(), "pause clock 1");
    ASSERT_TRUE(hook::GetWorld().clockPaused);

    // A failure inside the loop ends the controller: the clock is given back
    // before the message, and left alone after.
    hook::ResetRecords();
    hook::ThrowFromNative(native::kIsNextWeatherType);
    Frames(1);
    EXPECT_EQ(ClockCalls(), std::vector<std::string>{"pause clock 0"});
    EXPECT_FALSE(hook::GetWorld().clockPaused);
    EXPECT_EQ(hook::LiveScripts(), 0u);
    EXPECT_EQ(LogMessages().back(), "a failure in the script's loop");
}

// The wind and the rain, as a fetch that follows them publishes them.
std::string FollowingSettings(const std::string& seconds = "0") {
    SettingsFile file;
    file.transitionSeconds = seconds;
    file.followWindAndRain = "1";
    file.snowOnGround = "1";
    return file.Text();
}

std::vector<std::string> WindAndRainCalls() {
    std::vector<std::string> calls;
    for (const auto& call : hook::Calls())
        if (call.hash == native::kSetWindSpeed || call.hash == native::kSetWindDirection ||
            call.hash == native::kSetRainLevel)
            calls.push_back(call.name + " " + call.args);
    return calls;
}

TEST_F(ControllerTest, AWeatherSetSetsTheWindAndRainAndANewRecordOnlyWhatChanged) {
    Start(FollowingSettings());
    StoreWeather(kWeatherRain, kUtcOffsetUnknown, {3.4f, 80, 0.35f});
    Frames(1);
    EXPECT_EQ(WindAndRainCalls(),
              (std::vector<std::string>{"set wind speed 3.4", "set wind direction 1.39626", "set rain level 0.35"}));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Set weather to RAIN",
                                                       "Set wind to 3.4 m/s from 80 degrees, rain level 0.35"}));
    EXPECT_EQ(hook::Feed().size(), 1u) << "the feed keeps its one message a weather";
    const hook::World world = hook::GetWorld();
    EXPECT_FLOAT_EQ(world.windSpeed, 3.4f);
    EXPECT_FLOAT_EQ(world.rainLevel, 0.35f);

    const struct {
        const char* name;
        Measured measured;
        std::vector<std::string> calls;
        const char* line;  // nullptr: none
    } rows[] = {
        {"the direction", {3.4f, 120, 0.35f}, {"set wind direction 2.0944"}, "Set wind from 120 degrees"},
        {"the speed and the rain",
         {5, 120, 0.5f},
         {"set wind speed 5", "set rain level 0.5"},
         "Set wind to 5.0 m/s, rain level 0.5"},
        {"nothing", {5, 120, 0.5f}, {}, nullptr},
        {"calm, with no rain measured: the wind stays, the rain goes back",
         {kNotMeasured, kNotMeasured, kWeathersOwnRain},
         {"set rain level -1"},
         "Set rain level -1 (the weather's own)"},
        {"still none: nothing to hand back", {kNotMeasured, kNotMeasured, kWeathersOwnRain}, {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hook::ResetRecords();
        std::filesystem::remove("Skyloom.log");
        StoreWeather(kWeatherRain, kUtcOffsetUnknown, row.measured);
        hook::EditWorld([](hook::World& w) { w.nextWeather = "RAIN"; });
        Frames(3);
        EXPECT_EQ(WindAndRainCalls(), row.calls);
        EXPECT_EQ(LogMessages(), row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{});
        for (const auto& call : WeatherCalls()) EXPECT_EQ(call, "is next weather type \"RAIN\"");
    }
}

// With a transition the wind comes as the change starts and the rain level
// as it completes; a change away from rain hands the rain back as it starts.
TEST_F(ControllerTest, ATransitionIntoRainSetsItsLevelAsItCompletesAndOutOfRainHandsItBack) {
    Start(FollowingSettings("30"));
    StoreWeather(kWeatherRain, kUtcOffsetUnknown, {6, 200, 0.5f});
    Frames(1);
    const uint32_t started = now_;
    EXPECT_EQ(WindAndRainCalls(), (std::vector<std::string>{"set wind speed 6", "set wind direction 3.49066"}));
    hook::ResetRecords();
    while (now_ + 16 - started < 30000) Frames(1);
    EXPECT_TRUE(WindAndRainCalls().empty()) << "the rain level before the change completed";
    Frames(1);
    EXPECT_EQ(WindAndRainCalls(), std::vector<std::string>{"set rain level 0.5"});
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(LogMessages().back(), "Set rain level 0.5");

    hook::ResetRecords();
    StoreWeather(kWeatherClouds, kUtcOffsetUnknown, {2, 200, kWeathersOwnRain});
    Frames(1);
    EXPECT_EQ(WindAndRainCalls(),
              (std::vector<std::string>{"set wind speed 2", "set wind direction 3.49066", "set rain level -1"}));
    EXPECT_EQ(hook::GetWorld().transitionTo, "CLOUDS");
}

// Switching off hands the rain back and leaves the wind; switching on takes
// the weather back, wind and rain with it. The controller's end hands the
// rain back too.
TEST_F(ControllerTest, TheChordAndTheControllersEndHandTheRainBack) {
    Start(FollowingSettings());
    StoreWeather(kWeatherThunder, kUtcOffsetUnknown, {9, 260, 1.0f});
    Frames(1);
    hook::ResetRecords();
    Chord();
    EXPECT_EQ(WindAndRainCalls(), std::vector<std::string>{"set rain level -1"});
    EXPECT_FLOAT_EQ(hook::GetWorld().windSpeed, 9) << "the wind stays as it is";
    hook::ResetRecords();
    hook::EditWorld([](hook::World& w) { w.nextWeather = "THUNDER"; });
    Chord();
    EXPECT_EQ(WindAndRainCalls(),
              (std::vector<std::string>{"set wind speed 9", "set wind direction 4.53786", "set rain level 1"}));
    EXPECT_EQ(hook::Feed().back().text, "Set weather to THUNDER") << "switching on sets the weather again";

    hook::ResetRecords();
    hook::ThrowFromNative(native::kIsNextWeatherType);
    Frames(1);
    EXPECT_EQ(WindAndRainCalls(), std::vector<std::string>{"set rain level -1"});
    EXPECT_EQ(hook::LiveScripts(), 0u);
}

// XMAS is a weather like any other: put back when the game drifts, with
// the wind, and over time with a transition.
TEST_F(ControllerTest, XmasIsPutBackWithTheWindWhenTheGameDrifts) {
    Start(FollowingSettings("30"));
    StoreWeather(kWeatherXmas, kUtcOffsetUnknown, {4, 20, kWeathersOwnRain});
    Frames(1);
    EXPECT_EQ(hook::GetWorld().transitionTo, "XMAS");
    hook::EditWorld([](hook::World& w) { w.nextWeather = "CLEAR"; });
    hook::ResetRecords();
    Frames(1);
    EXPECT_EQ(WeatherCalls(),
              (std::vector<std::string>{"is next weather type \"XMAS\"", "clear persistent weather",
                                        "clear override weather", "set weather over time \"XMAS\", 30"}));
    EXPECT_EQ(WindAndRainCalls(), (std::vector<std::string>{"set wind speed 4", "set wind direction 0.349066"}));
    EXPECT_EQ(hook::Feed().back().text, "Set weather to XMAS");
}

// Another script that sets the weather at once, as a trainer's freeze does.
void RivalSets(const std::string& name) {
    hook::EditWorld([&](hook::World& w) {
        w.persistentWeather = name;
        w.nextWeather = name;
        w.transitionTo.clear();
    });
}

const char kStandsAside[] =
    "Another script or a trainer keeps changing the weather, so Skyloom leaves the weather to it. Switch Skyloom off "
    "and on with its key chord to take the weather back.";

int PutBacksOf(const char* weather) {
    int sets = 0;
    for (const auto& call : hook::Calls())
        sets += call.hash == native::kSetPersistentWeather && call.args == std::string("\"") + weather + "\"";
    return sets;
}

// A rival that sets the weather every frame, or every 10 s, gets three
// put-backs and then the weather, with one message; the game's own drift
// once a minute is put back every time.
TEST_F(ControllerTest, ARivalGetsThreePutBacksThenTheWeatherAndTheGamesOwnDriftIsPutBackEveryTime) {
    const struct {
        const char* name;
        uint32_t everyMs;
        int rounds;
        int putBacks;
        bool standsAside;
    } rows[] = {
        {"a rival every frame", 16, 400, 3, true},
        {"a rival every 10 s", 10000, 12, 3, true},
        {"the game's drift once a minute", 60000, 5, 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hook::ResetRecords();
        hook::ResetWorld();
        Start(Settings());
        StoreWeather(kWeatherRain);
        Frames(1);
        hook::ResetRecords();
        std::filesystem::remove("Skyloom.log");
        for (int round = 0; round < row.rounds; ++round) {
            RivalSets("CLEAR");
            const uint32_t until = now_ + row.everyMs;
            while (now_ < until) Frames(1);
        }
        EXPECT_EQ(PutBacksOf("RAIN"), row.putBacks);
        const std::vector<std::string> said =
            row.standsAside ? std::vector<std::string>{"Set weather to RAIN", "Set weather to RAIN",
                                                       "Set weather to RAIN", kStandsAside}
                            : std::vector<std::string>(row.putBacks, "Set weather to RAIN");
        EXPECT_EQ(LogMessages(), said);
        ASSERT_EQ(hook::Feed().size(), said.size());
        EXPECT_EQ(hook::Feed().back().important, row.standsAside) << "the stand-aside message is a problem's";
        EXPECT_EQ(hook::GetWorld().nextWeather, row.standsAside ? "CLEAR" : "RAIN");
        Unload();
    }
}

// Standing aside hands the rain back and forgets what it set; the chord
// (off, then on) and a fetch that brings another weather take the weather
// back, wind and rain with it, and a fight begun again is counted anew.
TEST_F(ControllerTest, TheWeatherIsTakenBackByTheChordOrByAnotherWeather) {
    Start(FollowingSettings());
    StoreWeather(kWeatherRain, kUtcOffsetUnknown, {5, 90, 0.5f});
    Frames(1);
    auto fight = [this](int frames) {
        for (int i = 0; i < frames; ++i) {
            RivalSets("CLEAR");
            Frames(1);
        }
    };
    hook::ResetRecords();
    fight(10);
    EXPECT_EQ(PutBacksOf("RAIN"), 3);
    EXPECT_EQ(WindAndRainCalls().back(), "set rain level -1") << "the rain goes back as Skyloom stands aside";
    EXPECT_FLOAT_EQ(hook::GetWorld().rainLevel, -1);
    // The same weather fetched again changes nothing.
    StoreWeather(kWeatherRain, kUtcOffsetUnknown, {5, 90, 0.5f});
    hook::ResetRecords();
    fight(5);
    EXPECT_TRUE(WeatherCalls().empty());
    EXPECT_TRUE(WindAndRainCalls().empty());

    // The chord, off then on, takes it back, and the fight is counted anew:
    // three more put-backs, one more message.
    hook::ResetRecords();
    Chord();
    Chord();
    fight(10);
    EXPECT_EQ(PutBacksOf("RAIN"), 1 + 3) << "taken back by the chord, then put back three times";
    EXPECT_EQ(hook::Feed().back().text, kStandsAside);

    // Another weather fetched takes it back too, with the wind and the rain.
    hook::ResetRecords();
    StoreWeather(kWeatherThunder, kUtcOffsetUnknown, {8, 270, 1.0f});
    Frames(1);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "THUNDER");
    EXPECT_EQ(WindAndRainCalls(),
              (std::vector<std::string>{"set wind speed 8", "set wind direction 4.71239", "set rain level 1"}));
    hook::EditWorld([](hook::World& w) { w.nextWeather = "CLEAR"; });
    Frames(1);
    EXPECT_EQ(PutBacksOf("THUNDER"), 2) << "set, then put back as any drift is";
}

std::string MissionSettings(const std::string& pause, const std::string& syncClock = "1") {
    SettingsFile file;
    file.pauseInMissions = pause;
    file.syncClock = syncClock;
    file.followWindAndRain = "1";
    return file.Text();
}

int MissionFlagReads() {
    int reads = 0;
    for (const auto& call : hook::Calls()) reads += call.hash == native::kGetMissionFlag;
    return reads;
}

// A mission keeps its weather and time: the clock and the rain go back
// within a second of its start, nothing is set while it runs (a new weather
// and the clock's minute included), and within a second of its end the
// latest weather and the place's clock are taken again.
TEST_F(ControllerTest, AMissionKeepsItsWeatherAndTimeAndSkyloomComesBackAfterIt) {
    Start(MissionSettings("1"));
    SkyloomOsSetCalendar(Utc(2026, 6, 21, 12, 0, 0));
    StoreWeather(kWeatherRain, 7200, {5, 90, 0.35f});
    Frames(1);
    ASSERT_TRUE(hook::GetWorld().clockPaused);
    hook::ResetRecords();
    Frames(126);  // just over 2 s: the flag is read once a second
    EXPECT_EQ(MissionFlagReads(), 2);

    // The mission starts, setting its own weather.
    hook::EditWorld([](hook::World& w) { w.missionFlag = true; });
    RivalSets("SMOG");
    const uint32_t started = now_;
    while (hook::GetWorld().clockPaused) Frames(1);
    EXPECT_LE(now_ - started, 1000u + 16u) << "the clock went back within a second and a frame";
    EXPECT_FLOAT_EQ(hook::GetWorld().rainLevel, -1);
    // While it runs: a new weather, the clock's minute, the game's drift: nothing is set.
    hook::ResetRecords();
    StoreWeather(kWeatherClouds, 7200, {3, 180, kWeathersOwnRain});
    for (int i = 0; i < 4000; ++i) Frames(1);  // over a minute
    EXPECT_TRUE(ClockCalls().empty());
    EXPECT_TRUE(WindAndRainCalls().empty());
    for (const auto& call : WeatherCalls()) ADD_FAILURE() << call;
    EXPECT_EQ(hook::GetWorld().nextWeather, "SMOG");

    // It ends: the latest weather and the clock come back within a second.
    hook::EditWorld([](hook::World& w) { w.missionFlag = false; });
    const uint32_t ended = now_;
    while (hook::GetWorld().nextWeather != "CLOUDS") Frames(1);
    EXPECT_LE(now_ - ended, 1000u + 16u);
    EXPECT_TRUE(hook::GetWorld().clockPaused) << "the clock was taken in the same pass";
    EXPECT_EQ(ClockCalls().front(), "pause clock 1");
    EXPECT_EQ(WindAndRainCalls(), (std::vector<std::string>{"set wind speed 3", "set wind direction 3.14159"}));
    const auto log = LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "A story mission has started: Skyloom leaves the weather and the clock to it until it ends"),
              1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "The story mission has ended: Skyloom follows the real weather again"),
              1);
    for (const auto& post : hook::Feed()) EXPECT_EQ(post.text.find("mission"), std::string::npos) << post.text;
}

// A mission that started since the last read is seen before a set, and
// keeps its weather; a clock the mission paused for itself stays paused.
TEST_F(ControllerTest, AMissionIsAskedAboutBeforeASetAndKeepsAClockItPaused) {
    Start(MissionSettings("1"));
    Frames(1);
    hook::EditWorld([](hook::World& w) {
        w.missionFlag = true;
        w.clockPaused = true;  // the mission's own pause
    });
    StoreWeather(kWeatherRain, 7200);
    hook::ResetRecords();
    Frames(1);
    EXPECT_EQ(MissionFlagReads(), 1);
    EXPECT_TRUE(WeatherCalls().empty());
    EXPECT_TRUE(ClockCalls().empty()) << "a pause Skyloom did not make is the mission's";
    EXPECT_TRUE(hook::GetWorld().clockPaused);
}

// Without PAUSE_IN_MISSIONS, as in a Skyloom.xml from before it, the flag is
// never read and missions get the real weather.
TEST_F(ControllerTest, WithoutPauseInMissionsTheFlagIsNeverRead) {
    SettingsFile older;
    older.Without("PAUSE_IN_MISSIONS");
    Start(older.Text());
    hook::EditWorld([](hook::World& w) { w.missionFlag = true; });
    StoreWeather(kWeatherRain);
    for (int i = 0; i < 200; ++i) Frames(1);
    EXPECT_EQ(MissionFlagReads(), 0);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
}

}  // namespace
