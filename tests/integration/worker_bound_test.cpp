// The plug-in against a WinInet that never gives up on a silent server (as
// Wine's does not): the number of live fetch workers stays bounded, the
// schedule keeps its minute, and the weather follows once the server answers.
#include <chrono>
#include <thread>

#include "fake_wininet.h"
#include "plugin_harness.h"
#include "settings_file.h"

namespace {

class WorkerBoundTest : public PluginTest {
protected:
    void TearDown() override {
        fake_wininet::ReleaseOpens();
        PluginTest::TearDown();
    }

    static void WaitForBlockedOpens(int count) {
        for (int i = 0; i < 1000 && fake_wininet::BlockedOpens() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(fake_wininet::BlockedOpens(), count);
    }
};

TEST_F(WorkerBoundTest, AServerThatNeverAnswersHoldsAtMostFourWorkersAndTheScheduleKeepsItsMinute) {
    fake_wininet::Script silent;
    silent.openBlocks = true;
    fake_wininet::Set(silent);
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
        Frame(tick);
        peak = std::max(peak, SkyloomOsRunningThreads());
    }
    EXPECT_EQ(hook::ScriptResumes() - resumes, 601u) << "every frame ran";
    EXPECT_EQ(peak, 4);
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, 4u);
    WaitForBlockedOpens(4);
    // The starts that were not made left no trace.
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_TRUE(hook::Feed().empty());

    // The server comes back: the waiting downloads fail, silently.
    fake_wininet::ReleaseOpens();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    fake_wininet::SetBody("<current><weather number=\"500\"/></current>");
    // The skipped starts still counted: the next is due a minute after the last one, at 760 s.
    for (; tick < 760000; tick += 1000) Frame(tick);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, 4u);
    Frame(760000);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(SkyloomOsStartedThreads() - startedBefore, 5u);
    Frame(760016);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(
        LogMessages(),
        (std::vector<std::string>{
            "http://api.openweathermap.org/data/2.5/weather?q=London&mode=xml&APPID=0123456789abcdef0123456789abcdef",
            "<current><weather number=\"500\"/></current>",
            "Successfully retrieved and parsed weather: RAIN",
            "Set weather to RAIN",
        }));
}

}  // namespace
