// The weather service inside skyloom-sim: what it answers to which request,
// and weather that moves through every type the plug-in knows.
#include "embedded_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

#include "weather/condition_codes.h"
#include "weather/reply_decision.h"

namespace {

// A 32-character key of hex digits in both cases, which the service accepts; the refused rows
// differ from it by length, by one character that is not hex, or by being empty.
constexpr char kKey[] = "0123456789abcdefABCDEF0123456789";

// As the plug-in asks, with the space and the bytes beyond ASCII escaped:
// the places here need no more.
loopback::Request WeatherRequest(const std::string& location, const std::string& key = kKey,
                                 const std::string& mode = "xml") {
    // Only method, path and query are set; any other Request fields keep their defaults.
    loopback::Request request;
    request.method = "GET";
    request.path = "/data/2.5/weather";
    std::string escaped;
    for (unsigned char c : location) {
        char hex[4];
        // Writes a percent sign and two uppercase hex digits plus the terminating null, so four
        // bytes are enough; a space (0x20) becomes "%20".
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        // Only the space and bytes from 0x80 up are escaped, each UTF-8 byte on its own (0xC3
        // becomes "%C3"); commas and ASCII letters pass unchanged, so "Paris,FR" goes out as
        // written.
        escaped += c == ' ' || c >= 0x80 ? std::string(hex) : std::string(1, static_cast<char>(c));
    }
    // Parameters always come in the order q, mode, APPID; an empty key still writes "APPID=" with
    // nothing after it, which the "no key" row needs, and an empty mode writes "mode=".
    request.query = "q=" + escaped + "&mode=" + mode + "&APPID=" + key;
    return request;
}

// Every game type, every rain level, and snow within the twenty minutes
// that README.md's longer run shows.
TEST(EmbeddedServiceTest, WeatherVisitsEveryGameTypeAndRainLevelAndHoldsEachForTwoMinutes) {
    // One full cycle lasts the cycle length times the period; the loop below samples each period
    // once, at its first millisecond.
    constexpr uint64_t kCycleMs = sim::kConditionCycleLength * sim::kConditionPeriodMs;
    std::set<std::string> types;
    std::set<float> rainLevels;
    // Starts at the cycle's end, so if no period brings snow on the ground, the check below
    // compares kCycleMs + 60000 against the limit.
    uint64_t firstSnow = kCycleMs;
    for (uint64_t ms = 0; ms < kCycleMs; ms += sim::kConditionPeriodMs) {
        const int code = sim::ConditionCodeAt(ms);
        // The code goes through the service's XML and back through the plug-in's own DecideReply,
        // so the whole round trip must yield a known type, not just the code table.
        const ReplyDecision decision = DecideReply(weather_service::CurrentWeatherXml(code).c_str());
        ASSERT_NE(decision.weather, kWeatherError) << "at " << ms;
        types.insert(decision.weather);
        // Levels equal to kWeathersOwnRain are left out; only levels stated in the reply are
        // collected, and they must be exactly the four below.
        if (decision.measured.rainLevel != kWeathersOwnRain) rainLevels.insert(decision.measured.rainLevel);
        if (WithSnowOnGround(decision.weather) == kWeatherXmas) firstSnow = std::min(firstSnow, ms);
        // The code must hold up to the last millisecond of its period and change on the first
        // millisecond of the next, so neighbouring periods never share a code.
        EXPECT_EQ(sim::ConditionCodeAt(ms + sim::kConditionPeriodMs - 1), code);
        EXPECT_NE(sim::ConditionCodeAt(ms + sim::kConditionPeriodMs), code);
    }
    // kWeatherNames has one more entry than the types a reply can give; the one missing from the
    // set is XMAS.
    EXPECT_EQ(types.size(), std::size(kWeatherNames) - 1) << "every type but XMAS, which only snow on the ground makes";
    EXPECT_EQ(rainLevels, (std::set<float>{0.2f, 0.35f, 0.5f, 1.0f}));
    // Adds 60000 ms after the first snow for a following fetch; the sum must stay under 1200000
    // ms, which is 20 minutes.
    EXPECT_LT(firstSnow + 60000, 1200000u) << "snow comes, and a fetch after it, within 1200 s";
    EXPECT_EQ(sim::ConditionCodeAt(kCycleMs), sim::ConditionCodeAt(0)) << "and round again";
}

TEST(EmbeddedServiceTest, AnswersByKeyPlaceAndGameTime) {
    // The run's unknown names; the rows show matching ignores case and any country part, since
    // "atlantis", "Atlantis,GR" and "El Dorado" are all refused while "Atlanta" is not.
    const std::vector<std::string> unknown = {"Atlantis", "el dorado,XX"};
    // The calendar of the game: 2026-06-21 12:00:00 UTC.
    constexpr int64_t kCalendar = 1782043200;
    struct Row {
        const char* name;
        std::string location, key;
        // Picks the period asked about: at 0 the code is 800, at three periods in it is 500.
        uint64_t gameMs;
        int status;
        int code;
        std::string body;  // expected in the body
    } rows[] = {
        {"weather now", "London", kKey, 0, 200, 800, weather_service::CurrentWeatherXml(800, "London", kCalendar)},
        {"weather later", "Paris,FR", kKey, 3 * sim::kConditionPeriodMs, 200, 500,
         weather_service::CurrentWeatherXml(500, "Paris", kCalendar)},
        {"the game's calendar", "London", kKey, 0, 200, 800, "<lastupdate value=\"2026-06-21T12:00:00\"/>"},
        {"a place beyond ASCII", "\xE6\x9D\xB1\xE4\xBA\xAC", kKey, 0, 200, 800,
         weather_service::CurrentWeatherXml(800, "\xE6\x9D\xB1\xE4\xBA\xAC", kCalendar)},
        {"a place with an accent", "Z\xC3\xBCrich,CH", kKey, 0, 200, 800,
         weather_service::CurrentWeatherXml(800, "Z\xC3\xBCrich", kCalendar)},
        {"short key", "London", "0123456789abcdef", 0, 401, 0, weather_service::InvalidKeyReply().body},
        {"key not hex", "London", "0123456789abcdef0123456789abcdeg", 0, 401, 0,
         weather_service::InvalidKeyReply().body},
        {"no key", "London", "", 0, 401, 0, weather_service::InvalidKeyReply().body},
        {"key before place", "Atlantis", "bad", 0, 401, 0, weather_service::InvalidKeyReply().body},
        {"unknown place", "atlantis", kKey, 0, 404, 0, weather_service::CityNotFoundReply().body},
        {"unknown with country", "Atlantis,GR", kKey, 0, 404, 0, weather_service::CityNotFoundReply().body},
        {"unknown city part", "El Dorado", kKey, 0, 404, 0, weather_service::CityNotFoundReply().body},
        {"no letter", "12345", kKey, 0, 404, 0, weather_service::CityNotFoundReply().body},
        {"empty", "", kKey, 0, 404, 0, weather_service::CityNotFoundReply().body},
        {"a known neighbour", "Atlanta", kKey, 0, 200, 800, "Atlanta"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::ServiceAnswer answer;
        // The configuration is the unknown names and no chosen offset; the answer record is filled
        // as well as the reply returned.
        loopback::Reply reply = sim::AnswerRequest(WeatherRequest(row.location, row.key), row.gameMs, kCalendar,
                                                   {unknown, std::nullopt}, &answer);
        EXPECT_EQ(reply.status, row.status);
        // Matched as a substring: whole XML replies for some rows, a fragment such as the
        // lastupdate element for others. The "key before place" row gets 401 rather than 404, so
        // the key is checked before the place.
        EXPECT_NE(reply.body.find(row.body), std::string::npos) << reply.body;
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.conditionCode, row.code);
        // The location is recorded as asked, country part included, while the XML carries only the
        // city name.
        EXPECT_EQ(answer.location, row.location);
        // A refusal reason is present exactly when the status is not 200.
        EXPECT_EQ(answer.refusal.empty(), row.status == 200);
    }
}

// Coordinates and city ids it looks up in its own table of places; the
// names it does not know play no part there.
TEST(EmbeddedServiceTest, AnswersCoordinatesAndCityIdsFromThePlacesItKnows) {
    // The city element as the service writes it, cut after "<country>UA", so the expectation
    // covers id, name and the table's own coordinates.
    constexpr char kLviv[] = R"(<city id="702550" name="Lviv"><coord lon="24.0232" lat="49.8383"/><country>UA)";
    const struct {
        const char* name;
        std::string query;  // before &mode=
        int status;
        std::string body;  // expected in the body
        // As recorded: "lat,lon" as written in the query for coordinates, "id:N" for an id.
        const char* location;
    } rows[] = {
        {"a known city's coordinates", "lat=49.8383&lon=24.0232", 200, kLviv, "49.8383,24.0232"},
        {"near them, as asked", "lat=49.84&lon=24.02", 200,
         R"(<city id="702550" name="Lviv"><coord lon="24.02" lat="49.84"/><country>UA</country><timezone>7200<)",
         "49.84,24.02"},
        {"nowhere it knows, no letter in them", "lat=-10.5&lon=150", 200,
         R"(<city id="0" name=""><coord lon="150" lat="-10.5"/><country></country><timezone>36000<)", "-10.5,150"},
        {"a latitude beyond the Earth's", "lat=95.5&lon=10", 400, R"("message":"wrong latitude")", "95.5,10"},
        {"no longitude", "lat=10", 400, R"("message":"wrong longitude")", "10,"},
        {"a known city's id", "id=702550", 200, kLviv, "id:702550"},
        {"an id it does not know", "id=1", 404, weather_service::CityNotFoundReply().body, "id:1"},
        // The run's unknown names are names only.
        {"an unknown name's place by coordinates", "lat=51.5085&lon=-0.1257", 200, R"(name="London")",
         "51.5085,-0.1257"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only method and path are taken from this request; the next line replaces its query
        // whole.
        loopback::Request request = WeatherRequest("");
        request.query = row.query + "&mode=xml&APPID=" + kKey;
        sim::ServiceAnswer answer;
        // London is listed as unknown here, yet the last row's coordinates still resolve to it,
        // since the unknown names affect q= lookups only.
        loopback::Reply reply = sim::AnswerRequest(request, 0, 0, {{"London"}, std::nullopt}, &answer);
        EXPECT_EQ(reply.status, row.status);
        EXPECT_NE(reply.body.find(row.body), std::string::npos) << reply.body;
        EXPECT_EQ(answer.location, row.location);
        // At game time 0 every answered request is condition 800; refusals record 0.
        EXPECT_EQ(answer.conditionCode, row.status == 200 ? 800 : 0);
    }
}

TEST(EmbeddedServiceTest, OtherRequestsAreNotWeather) {
    // An empty mode asks for JSON, which this service does not give.
    auto json = WeatherRequest("London", kKey, "");
    auto elsewhere = WeatherRequest("London");
    elsewhere.path = "/data/2.5/forecast";
    for (const auto& request : {json, elsewhere}) {
        sim::ServiceAnswer answer;
        // Empty configuration: no unknown names and no chosen offset.
        auto reply = sim::AnswerRequest(request, 0, 0, {}, &answer);
        EXPECT_GE(reply.status, 400);
        EXPECT_EQ(reply.body.find("<current>"), std::string::npos);
        EXPECT_EQ(answer.conditionCode, 0);
    }
}

// Without a chosen offset a known place gives its own (20700 s is 5 h 45 min), an unlisted one
// gives 0; a chosen offset replaces either.
TEST(EmbeddedServiceTest, APlacesOffsetIsItsOwnOrTheOneTheRunChose) {
    const struct {
        const char* location;
        std::optional<int32_t> chosen;
        const char* timezone;
    } rows[] = {
        {"London", std::nullopt, "<timezone>0</timezone>"},
        {"Kathmandu,NP", std::nullopt, "<timezone>20700</timezone>"},
        {"New York,US", std::nullopt, "<timezone>-18000</timezone>"},
        {"Atlantis", std::nullopt, "<timezone>0</timezone>"},
        {"London", -12600, "<timezone>-12600</timezone>"},
        {"Atlantis", 50400, "<timezone>50400</timezone>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.location);
        sim::ServiceAnswer answer;
        // No unknown names are passed, so "Atlantis" is answered with 200 here instead of 404.
        auto reply = sim::AnswerRequest(WeatherRequest(row.location), 0, 0, {{}, row.chosen}, &answer);
        ASSERT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(row.timezone), std::string::npos) << reply.body;
    }
}

}  // namespace
