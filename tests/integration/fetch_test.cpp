// Following the weather end to end in the simulated game: the plug-in's
// workers reach a local weather service through http_proxy, with the
// request URL unchanged, and the controller applies what they fetched.
#include "expected_request.h"
#include "service_harness.h"

namespace {

using FetchTest = ServicePluginTest;

const std::string kUrl = ExpectedRequestUrl();

TEST_F(FetchTest, TheGameFollowsTheServiceWithMessagesAsConfigured) {
    Answer(500);
    Start(100000);
    ASSERT_EQ(Requests(), 1);
    auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, kUrl);
    EXPECT_TRUE(requests[0].secure);
    EXPECT_EQ(requests[0].userAgent, "VORTEL Downloader");
    EXPECT_TRUE(hook::GetWorld().persistentWeather.empty()) << "applied on the next pass, not in the fetch's own";

    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    ASSERT_EQ(hook::Feed().size(), 1u);
    EXPECT_EQ(hook::Feed()[0].text, "Set weather to RAIN");
    EXPECT_FALSE(hook::Feed()[0].important);

    Answer(800);
    RunUntil(159984);
    EXPECT_EQ(Requests(), 1);
    RunUntil(160000);
    EXPECT_EQ(Requests(), 2);
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "EXTRASUNNY");

    auto log = LogMessages();
    EXPECT_EQ(Count(log, kUrl), 1) << "the URL is logged once per run";
    EXPECT_EQ(Count(log, "Successfully retrieved and parsed weather: RAIN"), 1);
    EXPECT_EQ(Count(log, "Set weather to RAIN"), 1);
    EXPECT_EQ(Count(log, "Successfully retrieved and parsed weather: EXTRASUNNY"), 1);
    EXPECT_EQ(Count(log, "Set weather to EXTRASUNNY"), 1);
    for (const auto& call : hook::Calls()) EXPECT_TRUE(call.onScriptFiber) << call.name;
}

// The measured wind and rain reach the game with FOLLOW_WIND_AND_RAIN 1,
// and snow lies as XMAS with SNOW_ON_GROUND 1; a Skyloom.xml from before
// them calls none of the new natives, whatever the reply measured.
TEST_F(FetchTest, TheWindTheRainAndSnowOnTheGroundFollowTheSettings) {
    auto count = [](const std::string& name) {
        int calls = 0;
        for (const auto& call : hook::Calls()) calls += call.name == name;
        return calls;
    };
    const struct {
        const char* name;
        bool newSettings;
        int code;
        const char* weather;
        int windAndRainCalls;
    } rows[] = {
        {"an older file, rain", false, 501, "RAIN", 0},
        {"an older file, snow", false, 601, "SNOW", 0},
        {"followed, rain", true, 501, "RAIN", 3},
        {"followed, snow on the ground", true, 601, "XMAS", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        settings_ = SettingsFile{};
        settings_.apiKey = kTestApiKey;
        if (row.newSettings) {
            settings_.followWindAndRain = "1";
            settings_.snowOnGround = "1";
        } else {
            settings_.Without("FOLLOW_WIND_AND_RAIN").Without("SNOW_ON_GROUND");
        }
        hook::ResetRecords();
        hook::ResetWorld();
        Answer(row.code);
        Start(100000);
        Pass(now_ + 16);
        const hook::World world = hook::GetWorld();
        EXPECT_EQ(world.persistentWeather, row.weather);
        EXPECT_EQ(count("set wind speed") + count("set wind direction") + count("set rain level"),
                  row.windAndRainCalls);
        if (row.windAndRainCalls == 3) {
            EXPECT_FLOAT_EQ(world.windSpeed, 6.2f);
            EXPECT_NEAR(world.windDirection, 220 * 3.14159265 / 180, 1e-5);
            EXPECT_FLOAT_EQ(world.rainLevel, 0.35f);
        }
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    }
}

// The request goes out as HTTPS: what crossed the loopback holds the tunnel's
// CONNECT to the service's host and then only TLS, never the key or the
// place, which the service read inside the tunnel.
TEST_F(FetchTest, TheKeyAndThePlaceNeverCrossTheWireInClear) {
    settings_.location = "Reykjavik";
    service_.RecordWire();
    Answer(500);
    Start(100000);
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].secure);
    EXPECT_EQ(requests[0].url, ExpectedRequestUrl("Reykjavik"));
    const std::string wire = service_.Wire();
    EXPECT_EQ(wire.rfind("CONNECT api.openweathermap.org:443 HTTP/1.1\r\n", 0), 0u) << wire.substr(0, 80);
    for (const char* secret : {kTestApiKey, "Reykjavik", "APPID", "/data/2.5/weather"})
        EXPECT_EQ(wire.find(secret), std::string::npos) << secret << " crossed the loopback in clear";
    EXPECT_EQ(wire.find("<current>"), std::string::npos) << "the reply crossed in clear";
}

// PLAIN_HTTP 1 sends the request over plain HTTP, as before HTTPS: no
// tunnel, the request line in clear.
TEST_F(FetchTest, WithPlainHttpTheRequestGoesInClear) {
    settings_.plainHttp = "1";
    service_.RecordWire();
    Answer(500);
    Start(100000);
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].secure);
    EXPECT_EQ(requests[0].url, ExpectedRequestAsking("q=London", kTestApiKey, true));
    EXPECT_TRUE(service_.Tunnels().empty());
    EXPECT_NE(service_.Wire().find(kTestApiKey), std::string::npos) << "the key is in clear, as PLAIN_HTTP warns";
}

// A place as the player wrote it in Skyloom.xml (UTF-8) reaches the service
// as that place: the request line carries it percent-encoded, and decoded it
// is the name as written.
TEST_F(FetchTest, APlaceIsAskedForAsThePlayerWroteIt) {
    const char* places[] = {"Z\xC3\xBCrich",
                            "S\xC3\xA3o Paulo,BR",
                            "Krak\xC3\xB3w",
                            "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
                            "\xE6\x9D\xB1\xE4\xBA\xAC",
                            "Hash#Town",
                            "100% Town"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        settings_.location = place;
        const size_t before = service_.Requests().size();
        Start(100000);
        const auto requests = service_.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const Request& request = requests.back();
        EXPECT_EQ(loopback::QueryParameter(request, "q"), place);
        EXPECT_EQ(loopback::QueryParameter(request, "APPID"), kTestApiKey);
        for (unsigned char byte : request.target) EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << request.target;
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    }
}

TEST_F(FetchTest, RefusalsAreLoggedAndPostedOnceAndChangeNothing) {
    struct Row {
        const char* name;
        Reply reply;
        const char* message;
    } rows[] = {
        {"unknown city", weather_service::CityNotFoundReply(), "openweathermap.org error 404"},
        {"bad key", weather_service::InvalidKeyReply(),
         "Invalid API key, if you entered your own check to make sure it's correct, otherwise add your own or "
         "contact the author of the mod (Brannoch)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        Start(100000);
        Pass(now_ + 16);
        EXPECT_EQ(Count(LogMessages(), row.message), 1);
        ASSERT_EQ(hook::Feed().size(), 1u);
        EXPECT_EQ(hook::Feed()[0].text, row.message);
        EXPECT_TRUE(hook::Feed()[0].important);
        EXPECT_TRUE(hook::GetWorld().persistentWeather.empty());
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        hook::ResetRecords();
    }
}

Reply ResetMidway(Reply reply) {
    reply.sendOnly = 200;
    reply.end = Reply::End::kReset;
    return reply;
}

TEST_F(FetchTest, AFailedDownloadIsLoggedOnceARunOfFailuresAndLeavesTheUrlLineForLater) {
    struct Row {
        const char* name;
        Reply reply;
        std::string why;
    } rows[] = {
        {"connection reset midway", ResetMidway(weather_service::WeatherReply(500)), "the connection broke off"},
        {"2001 bytes", Reply{200, std::string(2001, ' ')},
         "the reply was over 2000 bytes, which is no reply of the weather service (a public network's login page, "
         "for instance)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line =
            "the weather service could not be reached: " + row.why + "; Skyloom tries again every minute";
        // The run's first fetch fails: one line, nothing posted or applied;
        // the two failures after it in a row write nothing more.
        const int before = Requests();
        Answer(row.reply);
        Start(100000);
        RunUntil(220016);
        EXPECT_EQ(Requests() - before, 3);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{line});
        EXPECT_TRUE(hook::Feed().empty());
        EXPECT_TRUE(hook::GetWorld().persistentWeather.empty());

        // The next fetch that gets a reply is the first to log the URL; a
        // failure after it is written again.
        Answer(801);
        RunUntil(280016);
        Answer(row.reply);
        RunUntil(340016);
        auto log = LogMessages();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[1], kUrl);
        EXPECT_EQ(log.back(), line);
        EXPECT_EQ(Count(log, line), 2);
        EXPECT_EQ(hook::GetWorld().persistentWeather, "CLOUDS");
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        WriteFile("Skyloom.log", "");
        hook::ResetRecords();
        hook::ResetWorld();
    }
}

TEST_F(FetchTest, AWorkerEvery60SecondsWhileEnabledAndAtOnceOnEnabling) {
    // Enabled 20 s after the system booted: the first worker waits for tick 60000.
    Start(20000);
    EXPECT_EQ(Requests(), 0);
    RunUntil(59984, 16);
    EXPECT_EQ(Requests(), 0);
    RunUntil(60000);
    EXPECT_EQ(Requests(), 1);

    // Disabled: none, however long.
    Chord();
    RunUntil(300000, 1000);
    EXPECT_EQ(Requests(), 1);

    // Enabling starts one in that very pass; enabling again a moment later, another.
    Chord();
    EXPECT_EQ(Requests(), 2);
    Chord();
    Chord();
    EXPECT_EQ(Requests(), 3);
    RunUntil(now_ + 59000, 1000);
    EXPECT_EQ(Requests(), 3);
}

TEST_F(FetchTest, AThrottledPassStillStartsADueWorker) {
    Start(100000);
    ASSERT_EQ(Requests(), 1);
    RunUntil(159998, 1000);
    EXPECT_EQ(Requests(), 1);
    // 2 ms after the last poll: throttled, but the worker is due.
    Pass(160000);
    EXPECT_EQ(Requests(), 2);
}

TEST_F(FetchTest, OneWorkerPerMinuteAcrossTheTickWrap) {
    // Started in the last minute before the 32-bit tick wraps.
    Start(0xFFFFFFFFu - 20000);
    ASSERT_EQ(Requests(), 1);
    RunUntil(0xFFFFFFFFu, 500);
    Pass(0);
    RunUntil(39000, 500);
    EXPECT_EQ(Requests(), 1);
    RunUntil(39999, 500);
    EXPECT_EQ(Requests(), 2);
}

TEST_F(FetchTest, TheChordFetchesAtOnceInTheFirstMinuteAfterTheTickWraps) {
    Start(0xFFFFFFFFu - 20000);
    ASSERT_EQ(Requests(), 1);
    Chord();
    RunUntil(0xFFFFFFFFu, 500);
    Pass(0);
    RunUntil(1000);
    // Switched on 1 s after the wrap: the worker starts in that pass, not
    // once the tick has passed a minute again.
    Chord();
    EXPECT_EQ(Requests(), 2);
    // And the next one a minute after it.
    RunUntil(now_ + 59000, 500);
    EXPECT_EQ(Requests(), 2);
    RunUntil(now_ + 1000, 500);
    EXPECT_EQ(Requests(), 3);
}

TEST_F(FetchTest, SlowFetchesOverlapWithoutHoldingUpTheFrames) {
    Hold();
    Start(100000);
    // The download waits on the held service before the game's clock moves
    // on: its time-outs count on that clock.
    WaitUntilSilenced(service_, 1);
    auto resumes = hook::ScriptResumes();
    for (uint32_t tick = 100016; tick <= 160016; tick += 1000) Pass(tick);
    // Every frame ran while the first fetch waited, and the second started beside it.
    EXPECT_GE(hook::ScriptResumes(), resumes + 61);
    WaitForRequests(2);
    Answer(200);
    Release();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "THUNDER");
}

TEST_F(FetchTest, UnloadingWhileAWorkerRunsLeavesTheLibraryToIt) {
    Hold();
    Start(100000);
    WaitForRequests(1);
    Unload();
    // The worker still has code and data to come back to.
    Release();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(Count(LogMessages(), "Successfully retrieved and parsed weather: RAIN"), 1);

    // Gone with the worker: a new load starts from scratch.
    Load();
    EXPECT_EQ(hook::RegisteredScripts(), 1u);
    Pass(200000);
    Pass(200016);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
}

TEST_F(FetchTest, AWorkerThatCannotBeHadSkipsItsMinuteAndHoldsNothing) {
    // Without the module reference, or without the thread: no worker, no
    // message, no reference left on the library, and the next minute fetches.
    for (const char* call : {"GetModuleHandleExA", "_beginthreadex"}) {
        SCOPED_TRACE(call);
        hook::ResetRecords();
        hook::ResetWorld();
        uint64_t started = SkyloomOsStartedThreads();
        int requests = Requests();
        ASSERT_TRUE(SkyloomOsFailCalls(call, 1, false));
        Start(100000);
        SkyloomOsStopFailing();
        EXPECT_EQ(SkyloomOsStartedThreads(), started);
        RunUntil(159984);
        EXPECT_EQ(Requests(), requests);
        EXPECT_TRUE(hook::Feed().empty());
        RunUntil(160000);
        EXPECT_EQ(Requests(), requests + 1);
        Pass(now_ + 16);
        EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");

        UnloadCompletely();
    }
}

}  // namespace
