// Every call of one fetch that can fail, failed in turn: the first, then the
// second, ... once, and then from there on for good, as SQLite walks its
// system calls. Each failure costs exactly what its row of the table says:
// a worker that cannot start leaves the weather, the feed and the log alone,
// a failed download leaves the weather and the feed alone and writes why,
// and a failure taken for a success shows as a row that differs. Whatever fails,
// the game goes on, the next minute's fetch works, no reference on the
// library stays behind, and under ASan nothing leaks.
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

// What a failure of one call must cost the first minute, as the player
// and the log see it.
enum class Cost {
    kTheFetch,        // no weather, no post, no line: no worker ran, or its line was lost too
    kTheDownload,     // no weather, no post; the row's line says why
    kNothing,         // RAIN applied, posted, both lines written
    kTheFetchedLine,  // RAIN applied and posted; the fetch's line lost
    kTheSetLine,      // RAIN applied and posted; the apply's line lost
    kBothLines,       // RAIN applied and posted; no line written
};

// Every call of the walk, in the order the clean minute makes them, and what
// failing it once, or from it on, must cost.
// A failed download's line: the call failed once, and the log works. From
// there on, the log's own open fails too, and the line is lost with the
// fetch (kTheFetch).
struct Expected {
    const char* call;
    Cost once;
    Cost fromThereOn;
    const char* why = "";  // kTheDownload: why the line says it failed
};
constexpr char kStarting[] = "starting WinInet failed, WinInet error 12004";
constexpr char kOpening[] = "opening the request failed, WinInet error 12004";
constexpr char kNoMemory[] = "there was no memory for the reply";
constexpr char kReading[] = "reading the reply failed, WinInet error 12004";
constexpr Expected kCosts[] = {
    {"GetModuleHandleExA", Cost::kTheFetch, Cost::kTheFetch},
    {"_beginthreadex", Cost::kTheFetch, Cost::kTheFetch},
    {"InternetOpenA", Cost::kTheDownload, Cost::kTheFetch, kStarting},
    // A refused time-out still downloads, with the library's own.
    {"InternetSetOptionA", Cost::kNothing, Cost::kTheFetch},
    {"InternetSetOptionA", Cost::kNothing, Cost::kTheFetch},
    {"InternetSetOptionA", Cost::kNothing, Cost::kTheFetch},
    {"InternetOpenUrlA", Cost::kTheDownload, Cost::kTheFetch, kOpening},
    {"realloc", Cost::kTheDownload, Cost::kTheFetch, kNoMemory},
    {"InternetReadFile", Cost::kTheDownload, Cost::kTheFetch, kReading},
    {"realloc", Cost::kTheDownload, Cost::kTheFetch, kNoMemory},
    {"InternetReadFile", Cost::kTheDownload, Cost::kTheFetch, kReading},
    {"realloc", Cost::kTheDownload, Cost::kTheFetch, kNoMemory},
    // The reply is whole before the handles close; a failed close loses
    // nothing, but from there on the log's opens fail too.
    {"InternetCloseHandle", Cost::kNothing, Cost::kBothLines},
    {"InternetCloseHandle", Cost::kNothing, Cost::kBothLines},
    {"_fsopen", Cost::kTheFetchedLine, Cost::kBothLines},
    {"fwrite", Cost::kTheFetchedLine, Cost::kBothLines},
    {"_fsopen", Cost::kTheSetLine, Cost::kTheSetLine},
    {"fwrite", Cost::kTheSetLine, Cost::kTheSetLine},
};

// The first minute that cost.
Minute Costing(Cost cost, const char* why) {
    const std::string fetched = "Successfully retrieved and parsed weather: RAIN", set = "Set weather to RAIN";
    Minute minute;
    if (cost == Cost::kTheFetch) return minute;
    if (cost == Cost::kTheDownload) {
        minute.log = {std::string("the weather service could not be reached: ") + why +
                      "; Skyloom tries again every minute"};
        return minute;
    }
    minute.weather = "RAIN";
    minute.feed = {set};
    if (cost == Cost::kNothing || cost == Cost::kTheSetLine) minute.log.push_back(fetched);
    if (cost == Cost::kNothing || cost == Cost::kTheFetchedLine) minute.log.push_back(set);
    return minute;
}

TEST_F(FailingCallsTest, EveryCallOfAFetchFailedInTurnCostsWhatItsRowSays) {
    const Minute clean = FirstMinute(0, false);
    UnloadCompletely();
    const Minute whole = Costing(Cost::kNothing, "");
    EXPECT_EQ(clean.weather, whole.weather);
    EXPECT_EQ(clean.log, whole.log);
    // Starting the worker, the download's five kinds of call and its heap,
    // and the two log lines' opens and writes: the table's calls exactly.
    std::vector<std::string> listed;
    for (const Expected& row : kCosts) listed.push_back(row.call);
    ASSERT_EQ(clean.calls, listed);

    std::printf("  n  the call that failed  once: weather / feed / log lines   from there on: the same\n");
    for (size_t n = 1; n <= clean.calls.size(); ++n) {
        std::string row;
        for (bool persistent : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + " " + clean.calls[n - 1] + (persistent ? ", from there on" : ", once"));
            const Minute minute = FirstMinute(static_cast<int>(n), persistent);
            ASSERT_GE(minute.calls.size(), n);
            EXPECT_EQ(minute.calls[n - 1], clean.calls[n - 1]) << "the same calls in the same order";
            const Expected& costs = kCosts[n - 1];
            const Minute expected = Costing(persistent ? costs.fromThereOn : costs.once, costs.why);
            EXPECT_EQ(minute.weather, expected.weather);
            EXPECT_EQ(minute.feed, expected.feed);
            EXPECT_EQ(minute.log, expected.log);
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
