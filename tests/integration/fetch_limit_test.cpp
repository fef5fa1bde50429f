// Every fetch ends within two minutes of its start, whatever the server
// does: a reply trickled a byte every 25 s, which no receive time-out (30 s)
// ends, is given up at two minutes and not before, its handles let go and
// nothing of it applied. Time is virtual: the tick moves on only while the
// service holds the connection silent, and the service sends its next byte
// only when the test says.
#include "control/fetch_schedule.h"
#include "service_harness.h"

namespace {

const std::string kWeather = "<current><weather number=\"500\"/></current>";
const std::string kHead =
    "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(kWeather.size()) +
    "\r\n\r\n";
const std::string kGivenUp =
    "the weather service could not be reached: no whole answer within two minutes, so Skyloom gave up on it; "
    "Skyloom tries again every minute";

// The reply, all at once up to byte `from`, then a byte each time the test trickles.
Reply Trickled(size_t from) {
    Reply reply;
    reply.raw = kHead + kWeather;
    reply.trickleFrom = from;
    return reply;
}

class FetchLimitTest : public ServicePluginTest {
protected:
    void SetUp() override {
        ServicePluginTest::SetUp();
        settings_.logUrlAndResponse = "0";
    }
    // The service's next byte; back once the download has taken it and
    // waits for more, so that the tick may move on again.
    void NextByte() {
        service_.Trickle();
        WaitUntilSilenced(service_, 1);
    }

    // The chord, frames 16 ms apart, without waiting for the workers.
    void ChordWithoutWaiting() {
        Key(VK_CONTROL, true);
        Key('W', true);
        Tick(now_ + 16);
        Key('W', false);
        Tick(now_ + 16);
        Key(VK_CONTROL, false);
    }
};

TEST_F(FetchLimitTest, AReplyTrickledAByteEvery25SecondsIsGivenUpTwoMinutesAfterItsStart) {
    struct Row {
        const char* name;
        Reply reply;
        bool switchedOff;  // Skyloom switched off while it waits, so no fetch starts beside it
    } rows[] = {
        {"trickled from its first byte: the open waits", Trickled(0), false},
        {"trickled after its headers: a read waits", Trickled(kHead.size()), false},
        {"switched off while a read waits", Trickled(kHead.size()), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        WriteFile("Skyloom.xml", settings_.Text());
        WriteFile("Skyloom.log", "");
        Load();
        const size_t abandoned = service_.AbandonedReplies();
        const uint32_t start = 100000;
        Tick(start);
        WaitUntilSilenced(service_, 1);
        // The fetch due a minute on, beside the trickling one, is answered at once.
        Answer(800);
        if (row.switchedOff) ChordWithoutWaiting();
        for (uint32_t t = start + 25000; t < start + kFetchLimitMs; t += 25000) {
            Tick(t);
            // A fetch this frame started ends before the tick moves on.
            while (SkyloomOsRunningThreads() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            NextByte();
        }
        // Still going a moment before its two minutes: it takes one more byte.
        Tick(start + kFetchLimitMs - 1);
        NextByte();
        std::vector<std::string> log, feed;
        std::string weather;
        if (!row.switchedOff) {
            log = {"Successfully retrieved and parsed weather: EXTRASUNNY", "Set weather to EXTRASUNNY"};
            feed = {"Set weather to EXTRASUNNY"};
            weather = "EXTRASUNNY";
        }
        EXPECT_EQ(LogMessages(), log);

        Tick(start + kFetchLimitMs);
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000)) << "not given up at two minutes";
        // Its connection is let go: the service's next byte finds it closed.
        service_.Trickle();
        while (service_.AbandonedReplies() == abandoned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Tick(now_ + 16);
        // Nothing of it applied or posted; its failure, the first after the
        // fetch beside it worked, written.
        EXPECT_EQ(hook::GetWorld().persistentWeather, weather);
        std::vector<std::string> posted;
        for (const auto& post : hook::Feed()) posted.push_back(post.text);
        EXPECT_EQ(posted, feed);
        log.push_back(kGivenUp);
        EXPECT_EQ(LogMessages(), log);

        // The next fetch, a minute after the last or when switched on again, is as any.
        Answer(801);
        if (row.switchedOff)
            ChordWithoutWaiting();
        else
            Tick(start + 2 * kFetchPeriodMs + 15000);
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        Tick(now_ + 16);
        EXPECT_EQ(hook::GetWorld().persistentWeather, "CLOUDS");

        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        EXPECT_TRUE(hook::Violations().empty()) << "a native ran off the script fiber";
        hook::ResetRecords();
        hook::ResetWorld();
    }
}

}  // namespace
