// What a weather reply measured, as the plug-in reads it: the wind's speed
// and direction and the last hour's rain, in the layouts the service uses,
// and the numbers read and written whatever locale the process has set.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/number_text.h"
#include "weather/condition_codes.h"
#include "weather/fetched_weather.h"
#include "weather/reply_decision.h"

namespace {

// A weather reply with the condition code and the elements given.
std::string Reply(const std::string& inside, int code = 500) {
    // The timezone element becomes the fetch's utcOffset (7200, as checked below), and the default
    // code 500 decides kWeatherRain.
    return "<current><city id=\"702550\" name=\"Lviv\"><timezone>7200</timezone></city>" + inside +
           "<weather number=\"" + std::to_string(code) + "\" value=\"w\"/></current>";
}

std::string Wind(const std::string& inside) { return "<wind>" + inside + "</wind>"; }

// Speed and direction are judged apart: knots lose the speed but keep direction 90, and a speed
// over 12 is clamped to 12.
TEST(MeasuredTest, TheWindIsReadInEveryShapeTheServiceWritesIt) {
    // Speed is in metres per second, and mph is converted at 0.44704, so 10 mph gives 4.4704. A
    // direction from 0 to 360 inclusive is kept; 361, a negative, an empty value, a word, inf, nan
    // or trailing text all give kNotMeasured, but surrounding spaces are allowed.
    const struct {
        const char* name;
        std::string reply;
        float speed;
        float from;
    } rows[] = {
        {"self-closing, as the service writes it",
         Wind(R"(<speed value="3.6" unit="m/s" name="Gentle Breeze"/><gusts/>)"
              R"(<direction value="230" code="SW" name="Southwest"/>)"),
         3.6f, 230},
        {"end tags", Wind(R"(<speed value="3.6" unit="m/s"></speed><direction value="230"></direction>)"), 3.6f, 230},
        {"no unit: metres per second", Wind(R"(<speed value="7"/><direction value="0"/>)"), 7, 0},
        {"miles an hour, for units=imperial", Wind(R"(<speed value="10" unit="mph"/><direction value="360"/>)"),
         4.4704f, 360},
        {"stronger than the game takes", Wind(R"(<speed value="25.5" unit="m/s"/>)"), 12, kNotMeasured},
        {"calm: the direction empty", Wind(R"(<speed value="0.3" unit="m/s"/><direction value="" code=""/>)"), 0.3f,
         kNotMeasured},
        {"calm: the direction without a value", Wind(R"(<speed value="0"/><direction></direction>)"), 0, kNotMeasured},
        {"knots, which Skyloom does not take", Wind(R"(<speed value="5" unit="kn"/><direction value="90"/>)"),
         kNotMeasured, 90},
        {"an empty unit", Wind(R"(<speed value="5" unit=""/>)"), kNotMeasured, kNotMeasured},
        {"negative", Wind(R"(<speed value="-2"/><direction value="-10"/>)"), kNotMeasured, kNotMeasured},
        {"beyond a full turn", Wind(R"(<speed value="2"/><direction value="361"/>)"), 2, kNotMeasured},
        {"words and non-numbers", Wind(R"(<speed value="breeze"/><direction value="SW"/>)"), kNotMeasured,
         kNotMeasured},
        {"not finite", Wind(R"(<speed value="inf"/><direction value="nan"/>)"), kNotMeasured, kNotMeasured},
        {"a number with more after it", Wind(R"(<speed value="3.6 m/s"/><direction value="230deg"/>)"), kNotMeasured,
         kNotMeasured},
        {"white space around it", Wind(R"(<speed value=" 3.6 "/><direction value=" 230 "/>)"), 3.6f, 230},
        {"no wind at all", "", kNotMeasured, kNotMeasured},
        {"an empty wind", Wind(""), kNotMeasured, kNotMeasured},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An unreadable wind never turns the reply into anything but weather: the decision kind
        // stays kWeather.
        const ReplyDecision decision = DecideReply(Reply(row.reply).c_str());
        ASSERT_EQ(decision.kind, ReplyDecision::Kind::kWeather) << "the weather applies all the same";
        EXPECT_EQ(decision.weather, kWeatherRain);
        // Speed is compared within float tolerance because of the mph conversion; the direction is
        // compared exactly.
        EXPECT_FLOAT_EQ(decision.measured.windSpeed, row.speed);
        EXPECT_EQ(decision.measured.windFromDegrees, row.from);
    }
}

// Only a one-hour amount in mode rain, under a rain, thunder or drizzle code (501, 211, 300 here),
// sets a level. For example, 3.37 mm gives 0.35 and 12 gives 0.5. A three-hour amount, snow,
// clouds (804) or snow codes (601) leave kWeathersOwnRain.
TEST(MeasuredTest, TheRainLevelComesFromTheLastHoursRainWithRainOrThunderAlone) {
    const struct {
        const char* name;
        std::string precipitation;
        int code;
        float level;
    } rows[] = {
        {"rain", R"(<precipitation value="3.37" mode="rain" unit="1h"/>)", 501, 0.35f},
        {"thunder", R"(<precipitation value="12" mode="rain" unit="1h"></precipitation>)", 211, 0.5f},
        {"drizzle, a rain of the table", R"(<precipitation value="0.12" mode="rain" unit="1h"/>)", 300, 0.2f},
        {"three hours' rain", R"(<precipitation value="3.37" mode="rain" unit="3h"/>)", 501, kWeathersOwnRain},
        {"no unit", R"(<precipitation value="3.37" mode="rain"/>)", 501, kWeathersOwnRain},
        {"no rain", R"(<precipitation mode="no"/>)", 501, kWeathersOwnRain},
        {"snow", R"(<precipitation value="3.37" mode="snow" unit="1h"/>)", 501, kWeathersOwnRain},
        {"negative", R"(<precipitation value="-1" mode="rain" unit="1h"/>)", 501, kWeathersOwnRain},
        {"no amount", R"(<precipitation mode="rain" unit="1h"/>)", 501, kWeathersOwnRain},
        {"none at all", "", 501, kWeathersOwnRain},
        {"rain measured under clouds", R"(<precipitation value="3.37" mode="rain" unit="1h"/>)", 804, kWeathersOwnRain},
        {"rain measured with snow", R"(<precipitation value="3.37" mode="rain" unit="1h"/>)", 601, kWeathersOwnRain},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ReplyDecision decision = DecideReply(Reply(row.precipitation, row.code).c_str());
        ASSERT_EQ(decision.kind, ReplyDecision::Kind::kWeather);
        // Exact comparison holds because every level is one of a few fixed constants.
        EXPECT_EQ(decision.measured.rainLevel, row.level);
    }
}

// The edges are compared as the reply writes the amount: 7.6 is the next
// class even though the float nearest 7.6 lies below it.
TEST(MeasuredTest, RainLevelsMeetAtTheirEdgesAsWritten) {
    // Below 2.5 mm gives 0.2, from 2.5 to below 7.6 gives 0.35, from 7.6 to below 50 gives 0.5,
    // and 50 or more gives 1.0. Parsed as a double, "2.4999999999999999" would round to 2.5, yet
    // it stays 0.2. Only digits with at most one point and optional surrounding spaces are read; a
    // sign, an exponent, a comma, a second point, an empty string or a lone point give
    // kWeathersOwnRain.
    const struct {
        const char* millimetres;
        float level;
    } rows[] = {
        {"0", 0.2f},
        {"2.49", 0.2f},
        {"2.4999999999999999", 0.2f},
        {"2.5", 0.35f},
        {"2.50", 0.35f},
        {"7.5999999999999999", 0.35f},
        {"7.6", 0.5f},
        {"49.99", 0.5f},
        {"50", 1.0f},
        {"50.0", 1.0f},
        {".5", 0.2f},
        {"5.", 0.35f},
        {" 7.6 ", 0.5f},
        {"00000000000000000000000000050", 1.0f},
        {"99999999999999999999999", 1.0f},
        {"1e3", kWeathersOwnRain},
        {"", kWeathersOwnRain},
        {".", kWeathersOwnRain},
        {"+7.6", kWeathersOwnRain},
        {"-0.1", kWeathersOwnRain},
        {"7,6", kWeathersOwnRain},
        {"7.6.1", kWeathersOwnRain},
    };
    // Neither leading zeros nor 23 nines overflow the reading; both land in the top class.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.millimetres + "\"");
        EXPECT_EQ(RainLevelOf(row.millimetres), row.level);
    }
}

// Code 602 decides kWeatherBlizzard, and the snow precipitation gives no rain level.
TEST(MeasuredTest, AFetchBringsWhatItsSettingsFollow) {
    const ReplyDecision blizzard = DecideReply(Reply(Wind(R"(<speed value="14"/><direction value="350"/>)") +
                                                         R"(<precipitation value="4.5" mode="snow" unit="1h"/>)",
                                                     602)
                                                   .c_str());
    // With both settings off, the weather stays Blizzard and nothing measured is carried.
    const FetchedWeather neither = FetchedFrom(blizzard, false, false);
    EXPECT_EQ(neither.weather, kWeatherBlizzard);
    EXPECT_EQ(neither.utcOffset, 7200);
    EXPECT_EQ(neither.measured, Measured{}) << "nothing measured is set without FOLLOW_WIND_AND_RAIN";
    // With both on, Blizzard becomes Xmas, and the measurements are kept: speed 14 clamped to 12,
    // direction 350, the rain left to the weather.
    const FetchedWeather both = FetchedFrom(blizzard, true, true);
    EXPECT_EQ(both.weather, kWeatherXmas);
    EXPECT_EQ(both.measured, (Measured{12, 350, kWeathersOwnRain}));
    // Snow on the ground is for snowfalls alone.
    for (WeatherName weather : kWeatherNames) {
        const bool snowfall = weather == kWeatherSnowLight || weather == kWeatherSnow || weather == kWeatherBlizzard;
        EXPECT_EQ(WithSnowOnGround(weather), snowfall ? kWeatherXmas : weather) << weather;
    }
}

// Another mod in the game's process may set a locale whose decimal
// separator is a comma, in which strtod reads "3.6" as 3 and printf writes
// 3.4 as "3,4". The plug-in's numbers take no notice of it.
TEST(MeasuredTest, NumbersAreReadAndWrittenTheSameUnderACommaLocale) {
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    // Linux's name (scripts/setup.sh makes the locale), then Windows'.
    for (const char* name : {"de_DE.UTF-8", "German_Germany.1252", "de-DE"})
        if (std::setlocale(LC_ALL, name) != nullptr) {
            comma = name;
            break;
        }
    ASSERT_NE(comma, nullptr) << "no German locale here; scripts/setup.sh makes de_DE.UTF-8";
    // Without a comma separator the test would prove nothing, so it stops here.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',') << "the test's locale writes no decimal comma";
    const ReplyDecision decision = DecideReply(Reply(Wind(R"(<speed value="3.6"/><direction value="12.5"/>)") +
                                                     R"(<precipitation value="7.6" mode="rain" unit="1h"/>)")
                                                   .c_str());
    // The texts are made while the comma locale is still set, and the locale is restored straight
    // after, so only DecideReply and these three calls run under it.
    const std::string speed = FixedText(3.4, 1), level = ShortestText(0.35f), degrees = ShortestText(12.5f);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_FLOAT_EQ(decision.measured.windSpeed, 3.6f);
    EXPECT_FLOAT_EQ(decision.measured.windFromDegrees, 12.5f);
    // 7.6 lands in the 0.5 class, which shows that "7.6" was not read as 7.
    EXPECT_EQ(decision.measured.rainLevel, 0.5f);
    // "3.4" with a point, not "3,4", even though the locale writes commas.
    EXPECT_EQ(speed, "3.4");
    EXPECT_EQ(level, "0.35");
    EXPECT_EQ(degrees, "12.5");
}

}  // namespace
