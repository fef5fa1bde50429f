// The plug-in against a weather service that misbehaves on the wire, as
// hotel Wi-Fi, captive portals and broken proxies do, inside the TLS of the
// plug-in's HTTPS request or in the TLS itself: every fetch ends, what
// the player sees is what WinInet would show, a failed download writes why
// in the log, the frames never wait, and the threads stay bounded. Time is virtual: the stand-in WinInet counts its
// time-outs on the tick the test drives.
#include "expected_request.h"
#include "service_harness.h"
#include "virtual_time.h"

namespace {

const std::string kUrl = ExpectedRequestUrl();
constexpr char kDomain[] = "openweathermap.org";
const std::string kWeather = "<current><weather number=\"500\"/></current>";

Reply Raw(std::string bytes, size_t sendOnly = std::string::npos, Reply::End end = Reply::End::kClose) {
    Reply reply;
    reply.raw = std::move(bytes);
    reply.sendOnly = sendOnly;
    reply.end = end;
    return reply;
}

std::string Head(size_t contentLength) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(contentLength) +
           "\r\n\r\n";
}

Reply Redirect(std::string location, std::string body = "") {
    Reply reply(200, std::move(body));
    reply.location = std::move(location);
    return reply;
}

// What a player sees after one fetch.
struct Seen {
    std::string weather;  // applied, or empty
    std::string feed;     // the one post, or empty
};

struct Case {
    const char* name;
    Reply reply;
    bool stalls;  // ends only by the stand-in's time-out, on the tick
    Seen seen;
    const char* why = nullptr;  // a failed download: why its log line says
    loopback::Tls tls = {};     // how the service's TLS behaves
};

std::string FailedLine(const std::string& why) {
    return "the weather service could not be reached: " + why + "; Skyloom tries again every minute";
}
constexpr char kTimedOut[] = "no answer within the time-out";

std::string Returned(const std::string& text) {
    return std::string(kDomain) + " did not return weather data. Returned string: " + text;
}

class HostileServerTest : public ServicePluginTest {
protected:
    // A frame, and the most workers seen at once.
    void Tick(uint32_t tick) {
        ServicePluginTest::Tick(tick);
        peak_ = std::max(peak_, SkyloomOsRunningThreads());
    }

    // Until the service has sent all it will and holds the connection, and
    // the download has taken every byte and waits: only then may the tick
    // move on, or the time-out would count from a later tick.
    void WaitForStalledDownload() { WaitUntilSilenced(service_, 1); }

    // A restarted service: the held connections close.
    void ReleaseHeld() {
        service_.ReleaseHeld();
        for (int i = 0; i < 1000 && service_.HeldConnections() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(service_.HeldConnections(), 0u);
    }

    // One fetch against the case's reply, from the start of its worker to
    // what the player sees on the next frame.
    Seen FetchOnce(const Case& c) {
        Answer(c.reply);
        service_.UseTls(c.tls);
        const uint64_t resumes = hook::ScriptResumes();
        const uint32_t start = now_;
        Tick(start);
        if (c.stalls) {
            WaitForStalledDownload();
            // A stall ends when the receive time-out (30 s) has passed on the
            // tick, well within the two minutes a fetch may take, and not before.
            for (uint32_t t = start + 1000; t < start + 30000; t += 1000) Tick(t);
            EXPECT_EQ(SkyloomOsRunningThreads(), 1) << "ended before its time-out";
            Tick(start + 30000);
        }
        // Every row has ended on the virtual tick by now; how long its last
        // real steps take (31 TLS handshakes for the redirect loop, slow under
        // a sanitizer on a busy machine) is the machine's, and one that never
        // ends is a hang for the test runner's time-out, as virtual_time.h has it.
        while (!SkyloomOsWaitForThreads(1000)) {
        }
        Tick(now_ + 16);
        EXPECT_GE(hook::ScriptResumes() - resumes, 2u);
        Seen seen;
        seen.weather = hook::GetWorld().persistentWeather;
        auto feed = hook::Feed();
        EXPECT_LE(feed.size(), 1u);
        if (!feed.empty()) seen.feed = feed.back().text;
        return seen;
    }

    int peak_ = 0;
};

TEST_F(HostileServerTest, EveryMisbehaviourEndsTheFetchAndThePlayerSeesWhatWinInetWouldShow) {
    const std::string xml = weather_service::CurrentWeatherXml(500);
    const std::string half = xml.substr(xml.find("<current>"), 250);
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n<current>\r\n";
    Reply dribble = Raw(Head(kWeather.size()) + kWeather);
    dribble.dribbleMs = 2;
    const std::string longLine = "X-Padding: " + std::string(200 * 1024, 'p') + "\r\n";
    const std::string withNul = std::string("abc\0<current>", 14) + kWeather;
    const std::vector<Case> cases = {
        {"accepts, reads the request, never answers",
         Raw(Head(10) + "0123456789", 0, Reply::End::kHold),
         true,
         {},
         kTimedOut},
        {"sends its headers, then stalls",
         Raw(Head(100) + std::string(100, 'x'), Head(100).size(), Reply::End::kHold),
         true,
         {},
         kTimedOut},
        {"sends a chunk, then stalls", Raw(chunked, std::string::npos, Reply::End::kHold), true, {}, kTimedOut},
        {"one byte at a time", dribble, false, {"RAIN", "Set weather to RAIN"}},
        // The stand-in stops after 30 redirects; Wine's WinInet follows for ever.
        {"a redirect to itself", Redirect(kUrl), false, {}, "the answer sent it on too many times"},
        // WinInet returns the bytes that came as the whole reply.
        {"Content-Length larger than what comes",
         Raw(Head(half.size() + 500) + half),
         false,
         {"", std::string(kDomain) + " returned weather data without a condition code. Returned string: " + half}},
        // WinInet takes the first line for the status line and the rest for the body.
        {"a garbage status line", Raw("SKYLOOM GARBAGE\r\nnot weather"), false, {"", Returned("not weather")}},
        {"a 10 MB body",
         Reply(200, std::string(10 << 20, 'w')),
         false,
         {},
         "the reply was over 2000 bytes, which is no reply of the weather service (a public network's login page, "
         "for instance)"},
        {"a reset in mid-body",
         Raw(Head(kWeather.size()) + kWeather, Head(kWeather.size()).size() + 12, Reply::End::kReset),
         false,
         {},
         "the connection broke off"},
        {"an empty reply", Raw(""), false, {}, "the answer was not HTTP"},
        {"a NUL byte before <current>", Raw(Head(withNul.size()) + withNul), false, {"", Returned("abc")}},
        // Not followed: WinInet returns the redirect's own body.
        {"a redirect to file://",
         Redirect("file:///etc/passwd", "moved to a file"),
         false,
         {"", Returned("moved to a file")}},
        {"a redirect to ftp://",
         Redirect("ftp://127.0.0.1/weather.xml", "moved to ftp"),
         false,
         {"", Returned("moved to ftp")}},
        {"HTTP/1.0, the body ended by closing",
         Raw("HTTP/1.0 200 OK\r\nContent-Type: application/xml\r\n\r\n" + kWeather),
         false,
         {"RAIN", "Set weather to RAIN"}},
        // curl refuses a header past 100 KiB.
        {"a very long header line",
         Raw("HTTP/1.1 200 OK\r\n" + longLine + "Content-Length: " + std::to_string(kWeather.size()) + "\r\n\r\n" +
             kWeather),
         false,
         {},
         "opening the request failed, WinInet error 8"},
        // Half of the record that carries the reply, then a reset.
        {"a reset in mid-record",
         Reply(200, kWeather),
         false,
         {},
         "the connection broke off",
         {loopback::Certificate::kTrusted, loopback::TlsFault::kResetMidRecord}},
        {"a certificate for another name",
         Reply(200, kWeather),
         false,
         {},
         "the certificate that answered is for another name than the service's: something on the network answered "
         "in its place",
         {loopback::Certificate::kOtherName}},
    };
    settings_.logUrlAndResponse = "0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peak_ = 0;
        WriteFile("Skyloom.xml", settings_.Text());
        WriteFile("Skyloom.log", "");
        Load();
        now_ = 100000;
        Seen seen = FetchOnce(c);
        EXPECT_EQ(seen.weather, c.seen.weather);
        EXPECT_EQ(seen.feed, c.seen.feed);
        auto log = LogMessages();
        if (c.why != nullptr)
            EXPECT_EQ(log, std::vector<std::string>{FailedLine(c.why)}) << "a failed download is written, once";
        else
            EXPECT_EQ(Count(log, c.seen.feed), 1);
        EXPECT_LE(peak_, 1);

        // It recovers: the next fetch, a minute on, applies the weather.
        ReleaseHeld();
        service_.UseTls({});
        Answer(800);
        for (uint32_t t = now_ + 1000; t < 160000; t += 1000) Tick(t);
        Tick(160000);
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        Tick(160016);
        EXPECT_EQ(hook::GetWorld().persistentWeather, "EXTRASUNNY");

        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        EXPECT_TRUE(hook::Violations().empty()) << "a native ran off the script fiber";
        hook::ResetRecords();
        hook::ResetWorld();
    }
}

TEST_F(HostileServerTest, TenMinutesOfASilentServerHoldOneWorkerAtATimeForThirtySeconds) {
    Answer(Raw("", 0, Reply::End::kHold));
    WriteFile("Skyloom.xml", settings_.Text());
    Load();
    const uint64_t started = SkyloomOsStartedThreads();
    for (uint32_t minute = 0; minute < 10; ++minute) {
        const uint32_t start = 100000 + minute * 60000;
        Tick(start);
        WaitForStalledDownload();
        for (uint32_t t = start + 1000; t < start + 30000; t += 1000) Tick(t);
        EXPECT_EQ(SkyloomOsRunningThreads(), 1);
        Tick(start + 30000);
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000)) << "minute " << minute;
        for (uint32_t t = start + 31000; t < start + 60000; t += 1000) Tick(t);
    }
    EXPECT_EQ(SkyloomOsStartedThreads() - started, 10u);
    EXPECT_EQ(peak_, 1);
    // Ten failures in a row: one line, none posted.
    EXPECT_EQ(LogMessages(), std::vector<std::string>{FailedLine(kTimedOut)});
    EXPECT_TRUE(hook::Feed().empty());
}

// A service that takes the TLS hello and answers nothing: the stand-in counts
// the tunnel and the handshake as the connection, so the connect time-out
// (60 s) ends the fetch, within its two minutes, and not before; the fetch
// due that minute is a new connection and brings the weather.
TEST_F(HostileServerTest, AStallInsideTheHandshakeEndsAtTheConnectTimeOut) {
    Answer(500);
    service_.UseTls({loopback::Certificate::kTrusted, loopback::TlsFault::kStallInHandshake});
    WriteFile("Skyloom.xml", settings_.Text());
    Load();
    Tick(100000);
    WaitForStalledDownload();
    for (uint32_t t = 101000; t < 160000; t += 1000) Tick(t);
    EXPECT_EQ(SkyloomOsRunningThreads(), 1) << "ended before its time-out";
    EXPECT_TRUE(service_.Requests().empty());
    service_.UseTls({});
    Tick(160000);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(peak_, 2) << "the next fetch starts as the stalled one ends";
    Tick(160016);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(LogMessages()[0], FailedLine(kTimedOut));
}

TEST_F(HostileServerTest, AServerThatComesBackClosingWhatItHeldIsFollowedWithinTwoPeriods) {
    Answer(Raw("", 0, Reply::End::kHold));
    WriteFile("Skyloom.xml", settings_.Text());
    Load();
    Tick(100000);
    WaitForStalledDownload();
    Tick(110000);
    // Restarted: the held connection closes with nothing sent, and the
    // service answers from now on.
    Answer(801);
    ReleaseHeld();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_TRUE(hook::Feed().empty());
    for (uint32_t t = 111000; t < 160000; t += 1000) Tick(t);
    Tick(160000);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    Tick(160016);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "CLOUDS");
}

}  // namespace
