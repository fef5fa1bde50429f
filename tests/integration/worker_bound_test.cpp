// The plug-in against a WinInet that never gives up on a silent server, and
// whose calls go on when their handle is closed (as Wine's): a fetch given up
// at two minutes still holds its worker until the server lets go, so the
// number of live fetch workers stays bounded, the schedule keeps its minute,
// nothing a given-up fetch brings is applied, and the weather follows once
// the server answers.
#include "control/fetch_schedule.h"
#include "expected_request.h"
#include "service_harness.h"
#include "settings_file.h"
#include "wininet_control.h"

namespace {

class WorkerBoundTest : public ServicePluginTest {
protected:
    void SetUp() override {
        ServicePluginTest::SetUp();
        SkyloomWinInetActAsUnderWine(true);
    }
    void TearDown() override {
        ServicePluginTest::TearDown();
        SkyloomWinInetActAsUnderWine(false);
    }

    // A server that reads each request and never answers; with no time-out
    // the downloads wait for it for ever, as under Wine.
    void SilentServer() {
        Reply silent;
        silent.sendOnly = 0;
        silent.end = Reply::End::kHold;
        Answer(silent);
    }

    // One frame; a worker it started waits on the server before the tick
    // moves on, so that its two minutes count from its wait.
    void Second(uint32_t tick) {
        Frame(tick);
        WaitForBlockedOpens(SkyloomOsRunningThreads());
    }

    // Frames a second apart for ten minutes; the most workers alive at once.
    int TenMinutes() {
        int peak = 0;
        for (const uint32_t end = tick_ + 600000; tick_ <= end; tick_ += 1000) {
            Second(tick_);
            peak = std::max(peak, SkyloomOsRunningThreads());
        }
        return peak;
    }

    uint32_t tick_ = 100000;

    void WaitForBlockedOpens(int count) { WaitUntilSilenced(service_, count); }
};

TEST_F(WorkerBoundTest, AServerThatNeverAnswersHoldsTheBoundsWorkersAndTheScheduleKeepsItsMinute) {
    SilentServer();
    SettingsFile settings;
    settings.logUrlAndResponse = "1";
    settings.apiKey = "0123456789abcdef0123456789abcdef";
    WriteFile("Skyloom.xml", settings.Text());
    Load();

    // Ten minutes: a start falls due at 100 s and every minute after.
    const uint64_t startedBefore = SkyloomOsStartedThreads();
    const uint64_t resumes = hook::ScriptResumes();
    int peak = 0;
    uint32_t tick = 100000;
    for (; tick <= 700000; tick += 1000) {
        Second(tick);
        peak = std::max(peak, SkyloomOsRunningThreads());
    }
    EXPECT_EQ(hook::ScriptResumes() - resumes, 601u) << "every frame ran";
    EXPECT_EQ(peak, kMaxLiveWorkers);
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, static_cast<uint64_t>(kMaxLiveWorkers));
    WaitForBlockedOpens(kMaxLiveWorkers);
    // The starts that were not made left no trace.
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_TRUE(hook::Feed().empty());

    // The server comes back, closing what it held: the waiting downloads,
    // long given up, end, and the first to end writes why.
    service_.ReleaseHeld();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    Answer(Reply(200, "<current><weather number=\"500\"/></current>"));
    // The skipped starts still counted: the next is due a minute after the last one, at 760 s.
    for (; tick < 760000; tick += 1000) Frame(tick);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, static_cast<uint64_t>(kMaxLiveWorkers));
    Frame(760000);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, static_cast<uint64_t>(kMaxLiveWorkers) + 1);
    Frame(760016);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "the weather service could not be reached: no whole answer within two minutes, so "
                                 "Skyloom gave up on it; Skyloom tries again every minute",
                                 ExpectedRequestUrl(),
                                 "<current><weather number=\"500\"/></current>",
                                 "Successfully retrieved and parsed weather: RAIN",
                                 "Set weather to RAIN",
                             }));
}

TEST_F(WorkerBoundTest, TheBoundHoldsAgainOnceTheHeldWorkersHaveEnded) {
    SilentServer();
    WriteFile("Skyloom.xml", SettingsFile{}.Text());
    Load();
    EXPECT_EQ(TenMinutes(), kMaxLiveWorkers);
    WaitForBlockedOpens(kMaxLiveWorkers);
    service_.ReleaseHeld();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));

    // Each ended worker gave back exactly its own place: the bound binds as before.
    SilentServer();
    const uint64_t startedBefore = SkyloomOsStartedThreads();
    EXPECT_EQ(TenMinutes(), kMaxLiveWorkers);
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, static_cast<uint64_t>(kMaxLiveWorkers));
    WaitForBlockedOpens(kMaxLiveWorkers);
}

}  // namespace
