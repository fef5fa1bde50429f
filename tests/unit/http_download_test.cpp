// The download against a scripted WinInet: the calls it makes, the size
// limit, and that every failure leaves nothing open or allocated.
#include "weather/http_download.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_wininet.h"
#include "os_control.h"
#include "win_api.h"

namespace {

using fake_wininet::Script;

struct Result {
    bool ok = false;
    std::string body;  // with the byte past the end, which must be the NUL
    uint64_t length = 99;
    DownloadFailure failure;
};

Result Download() {
    Result result;
    result.failure.step = DownloadFailure::Step::kGrow;  // anything but what a success leaves
    char* buffer = HttpDownload("http://weather.test/data?q=a b", &result.length, &result.failure);
    result.ok = buffer != nullptr;
    if (buffer != nullptr) {
        result.body.assign(buffer, result.length + 1);
        std::free(buffer);
    }
    return result;
}

TEST(HttpDownloadTest, MakesItsCallsAsWinInetExpectsThem) {
    fake_wininet::SetBody("<current>hello</current>");
    Result result = Download();
    ASSERT_TRUE(result.ok);
    auto record = fake_wininet::Recorded();
    EXPECT_EQ(record.agent, "VORTEL Downloader");
    EXPECT_EQ(record.accessType, 0u);  // INTERNET_OPEN_TYPE_PRECONFIG
    EXPECT_FALSE(record.proxyGiven);
    EXPECT_FALSE(record.bypassGiven);
    EXPECT_EQ(record.sessionFlags, 0u);
    EXPECT_EQ(record.url, "http://weather.test/data?q=a b");
    EXPECT_FALSE(record.headersGiven);
    EXPECT_EQ(record.headersLength, 0u);
    EXPECT_EQ(record.urlFlags, 0x800u);  // INTERNET_FLAG_RESYNCHRONIZE alone
    EXPECT_EQ(record.context, 0u);
    EXPECT_EQ(record.readSizes, (std::vector<uint32_t>{16384, 16384}));
    EXPECT_EQ(record.closed, (std::vector<std::string>{"request", "session"}));
}

// The three time-outs as Windows documents WinHTTP's defaults, restated here
// on purpose as an independent check of the values the download sets.
TEST(HttpDownloadTest, SetsFiniteTimeOutsOnTheSessionAndStillDownloadsWhenTheyAreRefused) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        Script script;
        script.reads = {"<current>x</current>"};
        fake_wininet::Set(script);
        if (refused) SkyloomOsFailCalls("InternetSetOptionA", 1, true);
        Result result = Download();
        SkyloomOsStopFailing();
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.body, std::string("<current>x</current>") + '\0');
        auto record = fake_wininet::Recorded();
        ASSERT_EQ(record.options.size(), 3u);
        EXPECT_EQ(record.optionsAtOpen, 3u) << "a request takes the time-outs its session had";
        const uint32_t expected[][2] = {{2, 60000}, {5, 30000}, {6, 30000}};  // connect, send, receive
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(record.options[i].handle, "session");
            EXPECT_EQ(record.options[i].option, expected[i][0]);
            EXPECT_EQ(record.options[i].value, expected[i][1]);
            EXPECT_EQ(record.options[i].length, 4u);
        }
        EXPECT_EQ(record.closed, (std::vector<std::string>{"request", "session"}));
    }
}

TEST(HttpDownloadTest, BodiesUpToTheLimitComeBackWholeAndTerminated) {
    std::string withNul("ab\0cd", 5);
    struct Row {
        const char* name;
        std::string body;
        size_t chunk;
    } rows[] = {
        {"empty", "", 16384},
        {"one byte", "x", 16384},
        {"NUL bytes kept", withNul, 16384},
        {"exactly 2000 in one read", std::string(2000, 'a'), 16384},
        {"exactly 2000 in reads of 7", std::string(2000, 'b'), 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_wininet::SetBody(row.body, row.chunk);
        Result result = Download();
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.failure.step, DownloadFailure::Step::kNone);
        EXPECT_EQ(result.length, row.body.size());
        EXPECT_EQ(result.body, row.body + '\0');
        EXPECT_EQ(fake_wininet::Recorded().openHandles, 0);
    }
}

// ASan's leak check covers the buffer; the record covers the handles.
TEST(HttpDownloadTest, EveryFailureClosesWhatWasOpenedAndReturnsNothing) {
    using Step = DownloadFailure::Step;
    struct Row {
        const char* name;
        std::vector<std::string> reads;
        const char* failing;  // the call made to fail, if any, and which of its calls
        int nth;
        std::vector<std::string> closed;
        Step step;  // where the download says it failed
    } rows[] = {
        {"session fails", {}, "InternetOpenA", 1, {}, Step::kSession},
        {"URL fails", {}, "InternetOpenUrlA", 1, {"session"}, Step::kOpen},
        {"first read fails", {""}, "InternetReadFile", 1, {"request", "session"}, Step::kRead},
        {"read fails midway", {"<current>", ""}, "InternetReadFile", 2, {"request", "session"}, Step::kRead},
        {"2001 bytes in one read", {std::string(2001, 'x')}, nullptr, 0, {"request", "session"}, Step::kTooLong},
        {"2001 bytes, the last read crosses",
         {std::string(1500, 'x'), std::string(501, 'y')},
         nullptr,
         0,
         {"request", "session"},
         Step::kTooLong},
        {"2001 bytes, a last read of one byte",
         {std::string(2000, 'x'), "y"},
         nullptr,
         0,
         {"request", "session"},
         Step::kTooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_wininet::Set(Script{row.reads, {}});
        if (row.failing != nullptr) SkyloomOsFailCalls(row.failing, row.nth, false);
        Result result = Download();
        SkyloomOsStopFailing();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.length, 0u);
        EXPECT_EQ(result.failure.step, row.step);
        // What WinInet said of the call that failed; nothing said of a reply too long.
        EXPECT_EQ(result.failure.error, row.step == Step::kTooLong ? 0u : uint32_t{ERROR_INTERNET_INTERNAL_ERROR});
        auto record = fake_wininet::Recorded();
        EXPECT_EQ(record.closed, row.closed);
        EXPECT_EQ(record.openHandles, 0);
    }
}

// A give-up from another thread, as the schedule makes one, at each point of
// the download: each handle closed exactly once, by the guard when a call
// is inside it and by the download otherwise, and nothing returned, even a
// body that came whole. Once the download has ended, a give-up does nothing.
TEST(HttpDownloadTest, AGiveUpClosesEachHandleOnceAndReturnsNothing) {
    struct Row {
        const char* name;
        std::string giveUpInside;  // the call ("open", or the nth "read") inside which it comes; "" before the download
        int read;
        std::vector<std::string> closed;
    } rows[] = {
        // The session is the download's own until a call is inside it.
        {"before the download", "", 0, {"session"}},
        // Closed with its session, as Wine closes a handle's children: a
        // request the open returned all the same is not closed again.
        {"inside the open", "open", 0, {"session"}},
        {"inside the first read", "read", 1, {"request", "session"}},
        {"inside the read that finds the body's end", "read", 3, {"request", "session"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DownloadGuard guard;
        guard.Reset();
        Script script;
        script.reads = {"<current>", "</current>"};
        int reads = 0;
        bool gaveUp = false;
        script.inside = [&](const std::string& call) {
            if (call == "read") ++reads;
            if (call == row.giveUpInside && (call == "open" || reads == row.read)) gaveUp = guard.GiveUp();
        };
        fake_wininet::Set(script);
        if (row.giveUpInside.empty()) gaveUp = guard.GiveUp();
        uint64_t length = 99;
        DownloadFailure failure;
        char* buffer = HttpDownload("http://weather.test/", &length, &failure, &guard);
        EXPECT_TRUE(gaveUp);
        EXPECT_EQ(buffer, nullptr);
        std::free(buffer);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(failure.step, DownloadFailure::Step::kGivenUp);
        EXPECT_EQ(fake_wininet::Recorded().closed, row.closed);
        EXPECT_FALSE(guard.GiveUp()) << "given up twice";
    }

    // Ended in time: the body is the caller's, and a late give-up closes nothing.
    DownloadGuard guard;
    guard.Reset();
    fake_wininet::SetBody("<current/>");
    char* buffer = HttpDownload("http://weather.test/", nullptr, nullptr, &guard);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "<current/>");
    std::free(buffer);
    EXPECT_FALSE(guard.GiveUp());
    EXPECT_EQ(fake_wininet::Recorded().closed, (std::vector<std::string>{"request", "session"}));
}

TEST(HttpDownloadTest, NoLengthOutputIsFine) {
    fake_wininet::SetBody("abc");
    char* buffer = HttpDownload("http://weather.test/", nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "abc");
    std::free(buffer);
    SkyloomOsFailCalls("InternetOpenA", 1, false);
    EXPECT_EQ(HttpDownload("http://weather.test/", nullptr), nullptr);
    SkyloomOsStopFailing();
}

}  // namespace
