// The plug-in's code linked into the test program and its one script
// registered with the stand-in script hook, as the library's entry would:
// for tests that need its insides (storing a fetched weather without a
// network), which the library, exporting nothing but its entry, does not
// show. What the library itself does on load and unload is the business of
// the tests that load it (PluginTest).
#pragma once

#include "common/weather_names.h"
#include "game_harness.h"
#include "host/plugin_records.h"
#include "host/script_main.h"
#include "weather/fetched_weather.h"

class LinkedPluginTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ResetPluginRecords();
    }

    void TearDown() override {
        if (script_ != nullptr) Unload();
        GameTest::TearDown();
    }

    // Registers the script as a fresh load does, its records as a fresh load
    // has them. The fetch workers started before read those records, so
    // they end first.
    void Load() {
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000)) << "a fetch worker is still running";
        ResetPluginRecords();
        script_ = hook::RegisterScript(ScriptMain);
    }

    void Unload() {
        scriptUnregister(script_);
        script_ = nullptr;
    }

    // Publishes one of the plug-in's weather names, as a fetch does, with
    // the place's offset and what was measured.
    static void StoreWeather(WeatherName name, int32_t utcOffset = kUtcOffsetUnknown, Measured measured = {}) {
        PublishFetched({name, utcOffset, measured});
    }

private:
    HMODULE script_ = nullptr;
};
