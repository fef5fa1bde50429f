// What the plug-in's own code asks of the allocator and of locks in a pass,
// counted on the script's thread while its code runs (script_cost.h).
#include "host/native_hashes.h"
#include "linked_plugin_harness.h"
#include "script_cost.h"
#include "settings_file.h"

namespace {

class PassCostTest : public LinkedPluginTest {
protected:
    // Enabled, by default with logging and notifications on, so that an
    // applying pass would allocate and lock; RAIN applied in the first pass.
    void StartApplied(SettingsFile settings = {}) {
        WriteFile("Skyloom.xml", settings.Text());
        Load();
        StoreWeather(kWeatherRain);
        Frame(now_);
        ASSERT_EQ(hook::GetWorld().nextWeather, "RAIN");
        hook::TakeCalls();
    }

    uint32_t now_ = 100000;
};

TEST_F(PassCostTest, IdlePassesAllocateNothingAndTakeNoLock) {
    StartApplied();
    constexpr int kPasses = 10000;
    script_cost::Start();
    // 5 ms apart, so every pass polls, and 50 s in all, so no fetch falls due.
    for (int i = 0; i < kPasses; ++i) Frame(now_ += 5);
    script_cost::Counts counts = script_cost::Stop();

    EXPECT_EQ(counts.allocatorCalls, 0u);
    EXPECT_EQ(counts.lockCalls, 0u);
    // They were idle passes: each asked the game once and applied nothing.
    auto calls = hook::TakeCalls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kPasses));
    for (const auto& call : calls) ASSERT_EQ(call.hash, native::kIsNextWeatherType);
}

TEST_F(PassCostTest, ApplyingPassIsCounted) {
    // The counterpart that shows the counting works: logging and posting
    // "Set weather to" allocates the message and locks the log.
    StartApplied();
    script_cost::Start();
    StoreWeather(kWeatherClouds);
    Frame(now_ += 5);
    script_cost::Counts counts = script_cost::Stop();
    EXPECT_EQ(hook::GetWorld().persistentWeather, "CLOUDS");
    EXPECT_GT(counts.allocatorCalls, 0u);
    EXPECT_GT(counts.lockCalls, 0u);
}

TEST_F(PassCostTest, AnApplyWithTheLogAndTheFeedOffAllocatesNothing) {
    SettingsFile quiet;
    quiet.logWhenGetSetWeather = "0";
    quiet.notifyWhenSetWeather = "0";
    StartApplied(quiet);
    script_cost::Start();
    for (int i = 0; i < 100; ++i) {
        StoreWeather(i % 2 == 0 ? kWeatherClouds : kWeatherRain);
        Frame(now_ += 5);
    }
    script_cost::Counts counts = script_cost::Stop();
    EXPECT_EQ(counts.allocatorCalls, 0u);
    EXPECT_EQ(counts.lockCalls, 0u);
    size_t applied = 0;
    for (const auto& call : hook::TakeCalls()) applied += call.hash == native::kSetPersistentWeather ? 1 : 0;
    EXPECT_EQ(applied, 100u) << "every pass applied a new weather type";
}

}  // namespace
