// The sample Skyloom.xml that ships loads as its comments say, and their
// examples of how a number is read hold.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/plugin_records.h"
#include "settings/settings.h"
#include "settings_file.h"
#include "temp_workdir.h"

namespace {

class SampleSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPluginRecords(); }

private:
    TempWorkingDirectory workdir_{"skyloom-sample"};
};

TEST_F(SampleSettingsTest, LoadsAsItsCommentsSay) {
    const std::string sample = TempWorkingDirectory::Read(SKYLOOM_SAMPLE_SETTINGS);
    ASSERT_FALSE(sample.empty()) << "cannot read " << SKYLOOM_SAMPLE_SETTINGS;
    TempWorkingDirectory::Write("Skyloom.xml", sample);
    WeatherSettingsRecord settings;
    LoadSettings(settings);
    EXPECT_TRUE(settings.enabledOnStartup);
    EXPECT_EQ(settings.holdKey, 17);   // Ctrl
    EXPECT_EQ(settings.pressKey, 87);  // W, written 0x57
    EXPECT_EQ(settings.location.written, "London");
    EXPECT_EQ(settings.apiKey, kBuiltInApiKey);
    EXPECT_EQ(settings.transitionSeconds, 30);
    EXPECT_FALSE(settings.syncClock);
    EXPECT_TRUE(settings.followWindAndRain);
    EXPECT_TRUE(settings.snowOnGround);
    EXPECT_TRUE(settings.pauseInMissions);
    EXPECT_FALSE(settings.plainHttp);
    // "057 is 47 (0x2F), which is no letter or digit key at all, not W; 017 is 15, not Ctrl's 17".
    const std::pair<const char*, int32_t> numbers[] = {{"87", 87}, {"0x57", 87}, {"057", 47}, {"017", 15}};
    for (const auto& [text, value] : numbers) {
        SCOPED_TRACE(text);
        TempWorkingDirectory::Write("Skyloom.xml", SettingsFile().With("PRESS_KEY", text).Text());
        LoadSettings(settings);
        EXPECT_EQ(settings.pressKey, value);
    }
    // Its examples of LOCATION's other forms are read as those forms.
    const std::pair<const char*, WeatherPlace::Form> places[] = {{"49.8383,24.0232", WeatherPlace::Form::kCoordinates},
                                                                 {"id:702550", WeatherPlace::Form::kCityId}};
    for (const auto& [text, form] : places) {
        SCOPED_TRACE(text);
        EXPECT_NE(sample.find(std::string("\n         ") + text + "\n"), std::string::npos) << "not in the sample";
        TempWorkingDirectory::Write("Skyloom.xml", SettingsFile().With("LOCATION", text).Text());
        LoadSettings(settings);
        EXPECT_EQ(settings.location.form, form);
    }
}

}  // namespace
