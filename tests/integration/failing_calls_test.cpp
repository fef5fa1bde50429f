// Every call of one fetch that can fail, failed in turn: the first, then the
// second, ... once, and then from there on for good, as SQLite walks its
// system calls. Whatever fails, the game goes on, nothing but that minute's
// weather and lines is lost, a failed download stays silent, the next
// minute's fetch works, no reference on the library stays behind, and under
// ASan nothing leaks.
#include <cstdio>

#include "service_harness.h"

namespace {

// One minute of the plug-in, as the game and the log saw it.
struct Minute {
    std::vector<std::string> calls;  // the calls that can fail, in the order made
    std::string weather;             // the persistent weather type afterwards
    std::vector<std::string> feed;
    std::vector<std::string> log;
};

class FailingCallsTest : public ServicePluginTest {
protected:
    void SetUp() override {
        ServicePluginTest::SetUp();
        // One line for the fetch and one for the apply, no more.
        settings_.logUrlAndResponse = "0";
    }

    // A fresh load whose first minute fetches RAIN and applies it, with the
    // nth of its calls failing (0: none), or with persistent the nth on.
    Minute FirstMinute(int nth, bool persistent) {
        hook::ResetRecords();
        hook::ResetWorld();
        WriteFile("Skyloom.log", "");
        WriteFile("Skyloom.xml", settings_.Text());
        Answer(500);
        Load();
        EXPECT_TRUE(SkyloomOsFailCalls("*", nth, persistent));
        Pass(100000);  // the fetch starts, and ends before the next frame
        Pass(100016);  // its weather is applied
        const char* names[64] = {};
        const int counted = SkyloomOsCountedCalls(names, 64);
        SkyloomOsStopFailing();
        return Observed(std::vector<std::string>(names, names + std::min(counted, 64)));
    }

    // The next minute fetches EXTRASUNNY, with nothing failing.
    Minute NextMinute() {
        hook::ResetRecords();
        WriteFile("Skyloom.log", "");
        Answer(800);
        Pass(160000);
        Pass(160016);
        return Observed({});
    }

    static Minute Observed(std::vector<std::string> calls) {
        Minute minute;
        minute.calls = std::move(calls);
        minute.weather = hook::GetWorld().persistentWeather;
        for (const auto& post : hook::Feed()) minute.feed.push_back(post.text);
        minute.log = LogMessages();
        return minute;
    }
};

TEST_F(FailingCallsTest, EveryCallOfAFetchFailedInTurnCostsAtMostThatMinute) {
    const Minute clean = FirstMinute(0, false);
    UnloadCompletely();
    EXPECT_EQ(clean.weather, "RAIN");
    EXPECT_EQ(clean.log,
              (std::vector<std::string>{"Successfully retrieved and parsed weather: RAIN", "Set weather to RAIN"}));
    // Starting the worker, the download's five kinds of call and its heap,
    // and the two log lines' opens and writes.
    ASSERT_GE(clean.calls.size(), 15u);

    std::printf("  n  the call that failed  once: weather / feed / log lines   from there on: the same\n");
    for (size_t n = 1; n <= clean.calls.size(); ++n) {
        std::string row;
        for (bool persistent : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (persistent ? ", from there on" : ", once"));
            const Minute minute = FirstMinute(static_cast<int>(n), persistent);
            ASSERT_GE(minute.calls.size(), n);
            EXPECT_EQ(minute.calls[n - 1], clean.calls[n - 1]) << "the same calls in the same order";
            if (minute.weather.empty()) {
                // The fetch or its start failed: nobody is told.
                EXPECT_TRUE(minute.feed.empty());
                EXPECT_TRUE(minute.log.empty());
            } else {
                EXPECT_EQ(minute.weather, "RAIN");
                EXPECT_EQ(minute.feed, (std::vector<std::string>{"Set weather to RAIN"}));
                for (const auto& line : minute.log)
                    EXPECT_NE(std::find(clean.log.begin(), clean.log.end(), line), clean.log.end()) << line;
            }
            const Minute next = NextMinute();
            EXPECT_EQ(next.weather, "EXTRASUNNY");
            EXPECT_EQ(next.feed, (std::vector<std::string>{"Set weather to EXTRASUNNY"}));
            EXPECT_EQ(next.log, (std::vector<std::string>{"Successfully retrieved and parsed weather: EXTRASUNNY",
                                                          "Set weather to EXTRASUNNY"}));
            UnloadCompletely();
            char outcome[64];
            std::snprintf(outcome, sizeof outcome, "%-10s / %zu / %zu", minute.weather.empty() ? "unchanged" : "RAIN",
                          minute.feed.size(), minute.log.size());
            row += std::string("   ") + outcome;
        }
        std::printf("%3zu  %-19s%s\n", n, clean.calls[n - 1].c_str(), row.c_str());
    }
}

}  // namespace
