// One fetch from URL to LatestWeather, against a scripted WinInet: the
// request URL, what is logged, the refusals recognised by their texts, and
// replies that cannot be read.
#include "weather/fetch_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/weather_names.h"
#include "control/feed_notification.h"
#include "expected_request.h"
#include "fake_wininet.h"
#include "host/plugin_records.h"
#include "log_messages.h"
#include "os_control.h"
#include "script_harness.h"
#include "settings/settings.h"
#include "temp_workdir.h"
#include "weather/condition_codes.h"
#include "weather/fetched_weather.h"
#include "weather/request_url.h"

namespace {

std::string Current(const std::string& number) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><current><city id=\"2643743\" name=\"London\"/>"
           "<weather number=\"" +
           number + "\" value=\"light rain\" icon=\"10d\"/></current>";
}

const char kInvalidKey[] =
    "Invalid API key, if you entered your own check to make sure it's correct, otherwise add your own or contact the "
    "author of the mod (Brannoch).";

const std::string kOpenFailed =
    "the weather service could not be reached: opening the request failed, WinInet error 12004; Skyloom tries "
    "again every minute";

class FetchWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPluginRecords();
        WeatherSettingsRecord settings;
        settings.location = PlaceOf("London");
        settings.apiKey = "0123456789abcdef";
        settings.logWhenGetSetWeather = true;
        order_ = FetchOrderFor(settings);
    }

    // Runs one worker to its end, then lets the script fiber deliver what it posted.
    void Fetch() {
        FetchWorker(order_);
        hook::ResetRecords();
        script_.RunAt(1000, [] { DeliverQueuedNotifications(); });
    }

    static std::vector<std::string> FeedTexts() {
        std::vector<std::string> texts;
        for (const auto& post : hook::Feed()) {
            EXPECT_TRUE(post.important) << "fetch errors are posted with the flag 1";
            texts.push_back(post.text);
        }
        return texts;
    }

    FetchOrder order_;
    TempWorkingDirectory workdir_{"skyloom-fetch"};
    ScriptHarness script_;
};

TEST_F(FetchWorkerTest, RequestsTheCurrentWeatherForTheLocation) {
    fake_wininet::SetBody(Current("500"));
    Fetch();
    EXPECT_EQ(fake_wininet::Recorded().url, ExpectedRequestUrl("London", "0123456789abcdef"));
    EXPECT_EQ(LatestFetched().weather, kWeatherRain);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Successfully retrieved and parsed weather: RAIN"});
    EXPECT_TRUE(FeedTexts().empty());
}

TEST_F(FetchWorkerTest, ConditionCodeTextsAreReadAsDecimalPrefixes) {
    struct Row {
        const char* number;
        WeatherName stored;
        bool successLine;
    } rows[] = {
        {"800", kWeatherExtraSunny, true},   {"800 and more", kWeatherExtraSunny, true},
        {"  800", kWeatherExtraSunny, true}, {"+804", kWeatherOvercast, true},
        {"0x1F4", kWeatherError, false},  // base 10: reads the 0 only
        {"999", kWeatherError, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        TempWorkingDirectory::Write("Skyloom.log", "");
        PublishFetched({kWeatherSnow, kUtcOffsetUnknown, {}});
        fake_wininet::SetBody(Current(row.number));
        Fetch();
        EXPECT_EQ(LatestFetched().weather, row.stored);
        auto log = LogMessages();
        if (row.successLine)
            EXPECT_EQ(
                log, std::vector<std::string>{std::string("Successfully retrieved and parsed weather: ") + row.stored});
        else
            EXPECT_TRUE(log.empty());
    }
}

// The place's offset comes with the weather, from <city><timezone>; a reply
// without a usable one makes it unknown, never 0 (London's).
TEST_F(FetchWorkerTest, TheOffsetIsStoredWithTheWeatherAndUnknownWithoutOne) {
    auto withCity = [](const std::string& inside) {
        return "<current><city id=\"1\" name=\"Lviv\">" + inside +
               "</city><weather number=\"500\" value=\"light rain\"/></current>";
    };
    const struct {
        const char* name;
        std::string reply;
        int32_t offset;
    } rows[] = {
        {"UTC+2", withCity("<timezone>7200</timezone>"), 7200},
        {"UTC-5", withCity("<country>US</country><timezone>-18000</timezone>"), -18000},
        {"UTC+5:45", withCity("<timezone>20700</timezone>"), 20700},
        {"London's", withCity("<timezone>0</timezone>"), 0},
        {"none, as in older replies", withCity(""), kUtcOffsetUnknown},
        {"empty", withCity("<timezone></timezone>"), kUtcOffsetUnknown},
        {"a word", withCity("<timezone>CET</timezone>"), kUtcOffsetUnknown},
        {"a day and more", withCity("<timezone>90000</timezone>"), kUtcOffsetUnknown},
        {"outside city", "<current><timezone>3600</timezone><weather number=\"500\"/></current>", kUtcOffsetUnknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PublishFetched({kWeatherSnow, 12345, {}});
        fake_wininet::SetBody(row.reply);
        Fetch();
        EXPECT_EQ(LatestFetched().weather, kWeatherRain);
        EXPECT_EQ(LatestFetched().utcOffset, row.offset);
    }
    // A refusal is no weather reply: the offset stays as the last reply left it.
    fake_wininet::SetBody("{\"cod\":\"404\",\"message\":\"city not found\"}");
    PublishFetched({kWeatherRain, 7200, {}});
    Fetch();
    EXPECT_EQ(LatestFetched().utcOffset, 7200);
}

TEST_F(FetchWorkerTest, RefusalsAreRecognisedByTheFirstMarkerFound) {
    std::string withNul("abc\0<current>", 13);
    struct Row {
        std::string reply;
        std::string message;
    } rows[] = {
        {"{\"cod\":401, \"message\": \"Invalid API key. Please see https://openweathermap.org/faq#error401\"}",
         kInvalidKey},
        {"Error: Not found city 404",
         "openweathermap.org did not find the desired city, please check for spelling errors"},
        {"{\"cod\":\"404\",\"message\":\"city not found\"}", "openweathermap.org error 404"},
        {"502 Bad Gateway: 500 /proxy/data/2.5/weather 401", "openweathermap.org internal server error 500"},
        {"{\"cod\":401}",
         "Too many requests to API key, please sign up at openweathermap.org, go to home.openweathermap.org/api_keys, "
         "copy the API key, and then paste it into Skyloom.xml between <API_KEY> and </API_KEY>"},
        {"Service Unavailable", "openweathermap.org did not return weather data. Returned string: Service Unavailable"},
        {"", "openweathermap.org did not return weather data. Returned string: "},
        {"<current id=\"1\"><weather number=\"500\"/></current>",
         "openweathermap.org did not return weather data. Returned string: <current id=\"1\"><weather "
         "number=\"500\"/></current>"},
        {withNul, "openweathermap.org did not return weather data. Returned string: abc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        TempWorkingDirectory::Write("Skyloom.log", "");
        PublishFetched({kWeatherClouds, kUtcOffsetUnknown, {}});
        fake_wininet::SetBody(row.reply);
        Fetch();
        EXPECT_EQ(LatestFetched().weather, kWeatherClouds);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{row.message});
        EXPECT_EQ(FeedTexts(), std::vector<std::string>{row.message});
    }
}

TEST_F(FetchWorkerTest, AWeatherReplyIsNeverSearchedForMarkers) {
    fake_wininet::SetBody(Current("500") + "<!-- Invalid API key 401 -->");
    Fetch();
    EXPECT_EQ(LatestFetched().weather, kWeatherRain);
    EXPECT_TRUE(FeedTexts().empty());
}

TEST_F(FetchWorkerTest, UnreadableWeatherRepliesAreReportedAndChangeNothing) {
    struct Row {
        std::string reply;
        std::string messageStart;
    } rows[] = {
        {"<?xml version=\"1.0\"?><other><current></current></other>",
         "openweathermap.org returned weather data without a condition code"},
        {"<current><city/></current>", "openweathermap.org returned weather data without a condition code"},
        {"<current><weather value=\"rain\"/></current>",
         "openweathermap.org returned weather data without a condition code"},
        {"<current><weather number=\"x\"/></current>",
         "openweathermap.org returned the condition code \"x\", which is not a usable number (invalid stoi argument)"},
        {Current("99999999999"),
         "openweathermap.org returned the condition code \"99999999999\", which is not a usable number (stoi argument "
         "out of range)"},
        {"<current><weather number=\"500\"", "openweathermap.org returned weather data without a condition code"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        TempWorkingDirectory::Write("Skyloom.log", "");
        PublishFetched({kWeatherFoggy, kUtcOffsetUnknown, {}});
        fake_wininet::SetBody(row.reply);
        Fetch();
        EXPECT_EQ(LatestFetched().weather, kWeatherFoggy);
        auto log = LogMessages();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind(row.messageStart, 0), 0u) << log[0];
        EXPECT_EQ(FeedTexts(), log);
    }
}

TEST_F(FetchWorkerTest, UrlIsLoggedOnceAfterTheFirstReplyAndEveryReplyIsLogged) {
    order_.logUrlAndResponse = true;
    order_.logWhenGetSetWeather = false;
    const std::string url = ExpectedRequestUrl("London", "0123456789abcdef");

    // A failed download logs why, not the URL, and leaves the URL line for later.
    SkyloomOsFailCalls("InternetOpenUrlA", 1, false);
    Fetch();
    SkyloomOsStopFailing();
    EXPECT_EQ(LogMessages(), std::vector<std::string>{kOpenFailed});
    EXPECT_TRUE(UrlLogPending());

    fake_wininet::SetBody(Current("801"));
    Fetch();
    fake_wininet::SetBody("{\"cod\":\"404\"}");
    Fetch();
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{kOpenFailed, url, Current("801"), "{\"cod\":\"404\"}",
                                                       "openweathermap.org error 404"}));
    EXPECT_EQ(LatestFetched().weather, kWeatherClouds);
}

// One line for each run of failed downloads: the first of the run, or after
// a download that got a reply (a refusal is one), says why; the rest write
// nothing, post nothing, and keep the weather.
TEST_F(FetchWorkerTest, AFailedDownloadIsLoggedOnceARunAndNeverPosted) {
    const std::string tooLong =
        "the weather service could not be reached: the reply was over 2000 bytes, which is no reply of the weather "
        "service (a public network's login page, for instance); Skyloom tries again every minute";
    struct Step {
        const char* reply;  // nullptr: the open fails
        std::vector<std::string> lines;
    } steps[] = {
        {nullptr, {kOpenFailed}},
        {nullptr, {}},
        {"2001", {}},  // failed another way, still the same run
        {"{\"cod\":\"404\"}", {"openweathermap.org error 404"}},
        {"2001", {tooLong}},
        {"2001", {}},
    };
    PublishFetched({kWeatherSnow, kUtcOffsetUnknown, {}});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reply == nullptr ? "open fails" : step.reply);
        TempWorkingDirectory::Write("Skyloom.log", "");
        if (step.reply == nullptr) {
            SkyloomOsFailCalls("InternetOpenUrlA", 1, false);
        } else {
            const std::string reply = step.reply;
            fake_wininet::SetBody(reply == "2001" ? std::string(2001, 'x') : reply);
        }
        Fetch();
        SkyloomOsStopFailing();
        EXPECT_EQ(LogMessages(), step.lines);
        EXPECT_EQ(FeedTexts().size(), step.lines.empty() || step.lines[0] != "openweathermap.org error 404" ? 0u : 1u);
        EXPECT_EQ(LatestFetched().weather, kWeatherSnow);
    }
    // A fresh load starts a new run: its first failure is written.
    ResetFetchWorker();
    TempWorkingDirectory::Write("Skyloom.log", "");
    SkyloomOsFailCalls("InternetOpenUrlA", 1, false);
    Fetch();
    SkyloomOsStopFailing();
    EXPECT_EQ(LogMessages(), std::vector<std::string>{kOpenFailed});
}

// Workers that fail side by side write one line between them.
TEST_F(FetchWorkerTest, OverlappingFailuresWriteOneLine) {
    SkyloomOsFailCalls("InternetOpenUrlA", 1, true);
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) workers.emplace_back([this] { FetchWorker(order_); });
    for (auto& worker : workers) worker.join();
    SkyloomOsStopFailing();
    EXPECT_EQ(LogMessages(), std::vector<std::string>{kOpenFailed});
}

// The request as the service must get it, whatever the place and the key
// hold: the place, then the format, then the key, each as written but for
// the bytes a URL's query cannot carry, sent as %XX.
TEST(WeatherRequestUrlTest, ThePlaceThenTheFormatThenTheKeyEachAsAQueryCarriesIt) {
    struct Case {
        const char* location;
        const char* key;
        const char* locationSent;
        const char* keySent;
    } cases[] = {
        {"London", "k", "London", "k"},
        {"Z\xC3\xBCrich", kBuiltInApiKey, "Z%C3%BCrich", kBuiltInApiKey},
        {"S\xC3\xA3o Paulo,BR", "k", "S%C3%A3o%20Paulo,BR", "k"},
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "k", "%CE%91%CE%B8%CE%AE%CE%BD%CE%B1", "k"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "k", "%E6%9D%B1%E4%BA%AC", "k"},
        {"Hash#Town", "k", "Hash%23Town", "k"},
        {"a\"<>\\^`{|}[]b", "k", "a%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5Db", "k"},
        // A '%' that starts an escape is one already; any other is sent as one.
        {"50%2C 100% %zz %4", "k", "50%2C%20100%25%20%25zz%20%254", "k"},
        // Parameters a player added, and the country code, go as written.
        {"Oslo,NO&units=metric", "k", "Oslo,NO&units=metric", "k"},
        {" New York,US ", "\n key \t\x7F", "%20New%20York,US%20", "%0A%20key%20%09%7F"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locationSent);
        EXPECT_EQ(std::string(WeatherRequestUrl(PlaceOf(c.location), c.key).get()),
                  ExpectedRequestUrl(c.locationSent, c.keySent));
    }
}

// LOCATION's three forms, and what comes near one without being it: each
// as the request asks for it. A name goes as q=, exactly as it always has.
TEST(WeatherRequestUrlTest, EachFormOfLocationAsksForItsPlace) {
    const std::pair<const char*, const char*> cases[] = {
        // Coordinates: the numbers as written, without white space or a '+'.
        {"49.8383,24.0232", "lat=49.8383&lon=24.0232"},
        {"49.8383, 24.0232", "lat=49.8383&lon=24.0232"},
        {" \n 49.8383 ,\t24.0232 \n", "lat=49.8383&lon=24.0232"},
        {"+51.5,-0.12", "lat=51.5&lon=-0.12"},
        {"-90,180", "lat=-90&lon=180"},
        {"90.000,-180.0", "lat=90.000&lon=-180.0"},
        {"-0,007", "lat=-0&lon=007"},
        // Near misses: names, as today.
        {"51.5", "q=51.5"},
        {"51.5,", "q=51.5,"},
        {",-0.12", "q=,-0.12"},
        {"51.5,-0.12,3", "q=51.5,-0.12,3"},
        {"1e3,5", "q=1e3,5"},
        {".5,3", "q=.5,3"},
        {"5.,3", "q=5.,3"},
        {"+-5,3", "q=+-5,3"},
        {"5 1,3", "q=5%201,3"},
        {"10115,DE", "q=10115,DE"},
        {"Paris,FR", "q=Paris,FR"},
        {"id702550", "q=id702550"},
        // A city id, in any case, white space around its number ignored.
        {"id:702550", "id=702550"},
        {" ID: 702550\n", "id=702550"},
        // What the player adds, kept after each form as today.
        {"Lviv&units=imperial", "q=Lviv&units=imperial"},
        {"49.8383,24.0232&units=imperial", "lat=49.8383&lon=24.0232&units=imperial"},
        {"49.8383,24.0232 &lang=uk ua", "lat=49.8383&lon=24.0232&lang=uk%20ua"},
        {"id:702550&units=imperial", "id=702550&units=imperial"},
        {"&lat=1&lon=2", "q=&lat=1&lon=2"},
    };
    for (const auto& [location, asked] : cases) {
        SCOPED_TRACE(location);
        EXPECT_EQ(std::string(WeatherRequestUrl(PlaceOf(location), "k").get()), ExpectedRequestAsking(asked, "k"));
    }
}

}  // namespace
