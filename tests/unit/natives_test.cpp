// The native call convention as the game receives it: the pushed 64-bit
// values, the result's low half, and the fiber the call ran on.
#include "host/natives.h"

#include <gtest/gtest.h>

#include <bit>
#include <thread>

#include "host/native_hashes.h"
#include "script_harness.h"

namespace {

class NativesTest : public ::testing::Test {
protected:
    ScriptHarness script;
};

TEST_F(NativesTest, ArgumentsArePushedInTheGamesEncoding) {
    const char* entry = "STRING";
    // The lambda captures entry by reference, so the BEGIN_TEXT_ENTRY row below can compare the
    // pushed slot with the address of this same string.
    script.RunAt(100, [&] {
        native::Call(native::kSetTextFont, -1);
        native::Call(native::kSetTextCentre, true);
        native::Call(native::kSetTextCentre, false);
        native::Call(native::kSetTextScale, 0.55f, -2.0f);
        native::Call(native::kSetTextEdge, 1, 0, 0, 0, 205);
        native::Call(native::kBeginTextEntry, entry);
    });
    auto calls = hook::Calls();
    ASSERT_EQ(calls.size(), 6u);
    // In each row, raw is the 64-bit slots as pushed, decoded is the args text, and values holds
    // one string per argument. -1 goes in as its 32-bit pattern with a zero upper half. Each float
    // goes in as its own 32-bit pattern in the low half, not widened to a double. The string goes
    // in as its address.
    struct Row {
        uint64_t hash;
        std::vector<uint64_t> raw;
        const char* decoded;
        std::vector<std::string> values;
    } rows[] = {
        {native::kSetTextFont, {0x00000000FFFFFFFFull}, "-1", {"-1"}},
        {native::kSetTextCentre, {1}, "1", {"1"}},
        {native::kSetTextCentre, {0}, "0", {"0"}},
        {native::kSetTextScale, {0x3F0CCCCDull, 0xC0000000ull}, "0.55, -2", {"0.55", "-2"}},
        {native::kSetTextEdge, {1, 0, 0, 0, 205}, "1, 0, 0, 0, 205", {"1", "0", "0", "0", "205"}},
        {native::kBeginTextEntry, {reinterpret_cast<uintptr_t>(entry)}, "\"STRING\"", {"STRING"}},
    };
    // Rows are matched to calls by position, so the order of the calls inside RunAt is part of
    // what is checked.
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].hash, rows[i].hash);
        EXPECT_EQ(calls[i].raw, rows[i].raw);
        EXPECT_EQ(calls[i].args, rows[i].decoded);
        EXPECT_EQ(calls[i].values, rows[i].values);
        // The signature holds one entry per argument, so its length must equal the number of
        // decoded values.
        EXPECT_EQ(calls[i].signature.size(), rows[i].values.size());
        EXPECT_TRUE(calls[i].onScriptFiber);
        // Every call made inside RunAt(100, ...) is stamped with that tick.
        EXPECT_EQ(calls[i].tick, 100u);
    }
    // Correctly encoded calls leave no error behind, so any error here means an argument was
    // refused.
    EXPECT_TRUE(hook::Errors().empty());
}

TEST_F(NativesTest, StringsAreReadDuringTheCallAndTakenCallsAreForgotten) {
    script.RunAt(100, [] {
        std::string text = "a, \"b\"";
        // The string is overwritten right after the call, yet the recorded value keeps the old
        // text with its comma and quotes intact. This shows the value was taken while the call
        // ran, not read later through the pointer.
        native::Call(native::kAddStringComponent, text.c_str());
        text.assign("overwritten after the call");
    });
    // TakeCalls hands the calls over and empties the record, so Calls() is empty afterwards. The
    // single call made at tick 116 is then the only one the next TakeCalls returns.
    auto taken = hook::TakeCalls();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].values, std::vector<std::string>{"a, \"b\""});
    EXPECT_TRUE(hook::Calls().empty());
    script.RunAt(116, [] { native::Call(native::kClearOverrideWeather); });
    EXPECT_EQ(hook::TakeCalls().size(), 1u);
}

TEST_F(NativesTest, ResultIsTheLowHalfSigned) {
    // The simulated game fills the upper half of every result with garbage.
    hook::EditWorld([](hook::World& world) {
        world.playerHandle = -5;
        world.entities = {-5};
    });
    // Each local starts at a value its expected result differs from (0 for -5, and -1 for 1 and
    // 0), so a call that never assigns fails the test.
    int32_t handle = 0, exists = -1, missing = -1;
    script.RunAt(100, [&] {
        // Assigning to int32_t keeps only the low 32 bits, read as signed. -5 therefore comes back
        // intact despite the garbage above it.
        handle = native::Call(native::kPlayerHandle);
        // The handle read back is passed in again. It is in entities, so the answer is 1; 7 is not
        // in entities, so the answer is 0.
        exists = native::Call(native::kDoesEntityExist, handle);
        missing = native::Call(native::kDoesEntityExist, 7);
    });
    EXPECT_EQ(handle, -5);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(missing, 0);
}

TEST_F(NativesTest, CallsOffTheScriptFiberAreRecordedAsViolations) {
    script.RunAt(100, [] { native::Call(native::kClearOverrideWeather); });
    // The same native called inside RunAt leaves no violation, so the one counted next comes from
    // the thread alone.
    EXPECT_TRUE(hook::Violations().empty());
    // A plain std::thread is not the script fiber. join makes sure the call has been recorded
    // before Violations is read.
    std::thread([] { native::Call(native::kClearOverrideWeather); }).join();
    auto violations = hook::Violations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].hash, native::kClearOverrideWeather);
}

TEST_F(NativesTest, UnknownHashIsAnErrorNotAnAnswer) {
    int32_t result = -1;
    // An unregistered hash yields 0 rather than an answer. The error names the hash in upper-case
    // hexadecimal with a 0x prefix.
    script.RunAt(100, [&] { result = native::Call(0x1234567890ABCDEFull, 1); });
    EXPECT_EQ(result, 0);
    auto errors = hook::Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("0x1234567890ABCDEF"), std::string::npos);
}

// One native with its slots pushed as given, the way a plug-in that got the
// convention wrong would push them.
void CallRaw(uint64_t hash, std::initializer_list<uint64_t> slots) {
    // This is the bare init, push-per-slot, call sequence. It lets a test push slots exactly as
    // written, without native::Call choosing their encoding.
    nativeInit(hash);
    for (uint64_t slot : slots) nativePush64(slot);
    nativeCall();
}

// Of the rows below, only a positive 30.0f in the low 32 bits with a zero upper half is accepted.
// A double, a shifted or sign-extended float, NaN, infinity, zero and a negative value are each
// refused with exactly one error.
TEST_F(NativesTest, AFloatSlotThatHoldsNoFloatIsRefused) {
    const char* name = "RAIN";
    const uint64_t text = reinterpret_cast<uintptr_t>(name);
    const struct {
        const char* what;
        uint64_t seconds;
        bool refused;
    } rows[] = {
        {"30.0f in the low half", 0x41F00000ull, false},
        {"30.0 as a double", 0x403E000000000000ull, true},
        {"30.0f in the high half", 0x41F0000000000000ull, true},
        {"30.0f sign-extended", 0xFFFFFFFF41F00000ull, true},
        {"a NaN", 0x7FC00000ull, true},
        {"infinity", 0x7F800000ull, true},
        {"no seconds", 0, true},
        {"-30.0f", 0xC1F00000ull, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Records and world are reset for every row, so each row's error count and transitionTo
        // reflect that row alone.
        hook::ResetRecords();
        hook::ResetWorld();
        script.RunAt(100, [&] { CallRaw(native::kSetWeatherOverTimePersist, {text, row.seconds}); });
        EXPECT_EQ(hook::Errors().size(), row.refused ? 1u : 0u);
        EXPECT_EQ(hook::GetWorld().transitionTo, row.refused ? "" : "RAIN") << "a refused call changes nothing";
    }
    hook::ResetRecords();
    // Hour 24 is refused just as a bad float slot is, with an error instead of a changed clock.
    script.RunAt(100, [] { native::Call(native::kSetClockTime, 24, 0, 0); });
    ASSERT_EQ(hook::Errors().size(), 1u);
    EXPECT_NE(hook::Errors()[0].find("no time of day"), std::string::npos);
}

TEST_F(NativesTest, ATransitionAndARunningClockMoveOnWithTheTick) {
    // A 10-second transition and the clock at 23:59 both start at tick 1000. Progress is the
    // elapsed time over 10000 ms, so at 3000 it is 2000/10000 = 0.2. The clock gains a game minute
    // every 2000 ms, rounded down: 5000 ms gives 00:01, and 10000 ms gives 00:04 across midnight.
    script.RunAt(1000, [] {
        native::Call(native::kSetWeatherOverTimePersist, "RAIN", 10.0f);
        native::Call(native::kSetClockTime, 23, 59, 0);
    });
    struct Moment {
        uint32_t tick;
        float progress;
        const char* persistent;
        const char* clock;
    } moments[] = {
        {1000, 0.0f, "", "23:59"},
        {3000, 0.2f, "", "00:00"},  // a game minute every two real seconds, across midnight
        {6000, 0.5f, "", "00:01"},
        {11000, 1.0f, "RAIN", "00:04"},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.tick);
        int32_t heading = 0;
        // IS_NEXT_WEATHER_TYPE("RAIN") answers 1 at every moment, including after the transition
        // has finished and RAIN became persistent.
        script.RunAt(moment.tick, [&] { heading = native::Call(native::kIsNextWeatherType, "RAIN"); });
        const hook::World world = hook::GetWorld();
        EXPECT_EQ(heading, 1);
        EXPECT_FLOAT_EQ(world.transitionProgress, moment.progress);
        EXPECT_EQ(world.persistentWeather, moment.persistent);
        // transitionTo is cleared exactly when progress reaches 1, at the same moment RAIN becomes
        // the persistent weather.
        EXPECT_EQ(world.transitionTo.empty(), moment.progress == 1.0f);
        EXPECT_EQ(hook::ClockText(world.clockMs), moment.clock);
    }
    // Paused, the clock stands; set, it moves all the same.
    script.RunAt(12000, [] { native::Call(native::kPauseClock, true); });
    // An empty body only advances the tick. 48 real seconds after the pause, the clock still reads
    // 00:04.
    script.RunAt(60000, [] {});
    EXPECT_EQ(hook::ClockText(hook::GetWorld().clockMs), "00:04");
    // SET_CLOCK_TIME takes effect even while the clock is paused.
    script.RunAt(61000, [] { native::Call(native::kSetClockTime, 14, 5, 0); });
    EXPECT_EQ(hook::ClockText(hook::GetWorld().clockMs), "14:05");
    // The game heading elsewhere ends a transition where it stands.
    script.RunAt(62000, [] { native::Call(native::kSetWeatherOverTimePersist, "SNOW", 30.0f); });
    // Pointing nextWeather away from SNOW mid-transition ends it: transitionTo empties, and the
    // persistent weather stays RAIN rather than becoming SNOW.
    hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
    script.RunAt(100000, [] {});
    EXPECT_TRUE(hook::GetWorld().transitionTo.empty());
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
}

}  // namespace
