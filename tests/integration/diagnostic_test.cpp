// The diagnostic build's checkpoint records, in the simulated game with a
// local weather service; and their absence from the plain build.
#include <fstream>
#include <iterator>

#include "expected_request.h"
#include "host/native_hashes.h"
#include "service_harness.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kFetched = {"205", "208", "255", "257", "260", "358", "360"};

// Runs the diagnostic plug-in against the harness's simulated game and weather service, and
// NewLines lets each step compare only the log lines that step produced.
class DiagnosticTest : public ServicePluginTest {
protected:
    void SetUp() override {
        ServicePluginTest::SetUp();
        // Every switch off: the records do not depend on them.
        settings_.holdKey = "-1";
        // The hex text 0x57 is 87, which the start record shows as pk=87, just as the hold key -1
        // shows as hk=-1.
        settings_.pressKey = "0x57";
        settings_.logWhenGetSetWeather = "0";
        settings_.logUrlAndResponse = "0";
        settings_.notifyWhenSetWeather = "0";
    }

    // The log lines since the last call.
    Lines NewLines() {
        Lines all = LogMessages();
        // min keeps the start inside the log: if the log now has fewer lines than were seen, the
        // result is empty rather than reaching past the end.
        Lines fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return fresh;
    }

    static Lines Applied(const std::string& player = "1", const std::string& screen = "0") {
        // An apply writes these four records; 434 carries the player check and the screen-fade
        // answer, and the defaults are what the unedited world gives.
        return {"425", "428", "434. pNN=" + player + ", sFO=" + screen, "443"};
    }

    static Lines Join(Lines first, const Lines& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

private:
    // How many log lines earlier NewLines calls have already returned.
    size_t seen_ = 0;
};

TEST_F(DiagnosticTest, StartFetchAndApplyWriteTheirRecordsWithEverySwitchOff) {
    Answer(500);
    Start(100000, SKYLOOM_DIAG_PLUGIN_PATH);
    // The run's first line is the first record; the fetch began in the same pass.
    auto log = ReadFile("Skyloom.log");
    // A CRLF, 33 dashes and another CRLF make up the 37 characters compared.
    EXPECT_EQ(log.substr(0, 37), "\r\n" + std::string(33, '-') + "\r\n");
    // Start writes its three records and then all of the fetch's records, since the fetch ran in
    // the same pass.
    EXPECT_EQ(NewLines(), Join({"372", "374", "383. hk=-1, pk=87"}, kFetched));

    // A pass 16 ticks later applies the fetched code 500 as RAIN.
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_EQ(NewLines(), Applied());

    // Passes that apply nothing write nothing.
    for (int i = 0; i < 5; ++i) Pass(now_ + 16);
    EXPECT_TRUE(NewLines().empty());

    // The game leaves the weather: applied again, records again.
    hook::EditWorld([](hook::World& world) { world.nextWeather = "CLEAR"; });
    // Only a pass that sets the weather writes the apply records, as the five quiet passes above
    // show.
    Pass(now_ + 16);
    EXPECT_EQ(NewLines(), Applied());
}

TEST_F(DiagnosticTest, SwitchedOnMessagesFallBetweenTheRecords) {
    settings_.logWhenGetSetWeather = "1";
    settings_.logUrlAndResponse = "1";
    Answer(Reply{200, "<current><weather number=\"804\"/></current>"});
    Start(100000, SKYLOOM_DIAG_PLUGIN_PATH);
    Pass(now_ + 16);
    // The URL and reply come after 208, the parse message after 360 and the set message after 443,
    // so each switched-on line sits inside its step's records.
    EXPECT_EQ(NewLines(), (Lines{"372", "374", "383. hk=-1, pk=87", "205", "208", ExpectedRequestUrl(),
                                 "<current><weather number=\"804\"/></current>", "255", "257", "260", "358", "360",
                                 "Successfully retrieved and parsed weather: OVERCAST", "425", "428",
                                 "434. pNN=1, sFO=0", "443", "Set weather to OVERCAST"}));
}

TEST_F(DiagnosticTest, FetchesThatGoWrongStopTheirRecordsWhereTheyEnd) {
    struct Row {
        const char* name;
        Reply reply;
        Lines records;
    } rows[] = {
        {"failed download",
         Reply{200, std::string(3000, 'x')},
         {"205", "208",
          "the weather service could not be reached: the reply was over 2000 bytes, which is no reply of the weather "
          "service (a public network's login page, for instance); Skyloom tries again every minute"}},
        {"error reply", weather_service::CityNotFoundReply(), {"205", "208", "openweathermap.org error 404"}},
        // Parsed, so bracketed, but no code to read: its message after the parse's records.
        {"weather that is not well-formed",
         Reply{200, "<current><weather number=\"500\">"},
         {"205", "208", "255", "257",
          "openweathermap.org returned weather data without a condition code. Returned string: "
          "<current><weather number=\"500\">"}},
        {"code outside the table", weather_service::WeatherReply(999), kFetched},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        Start(100000, SKYLOOM_DIAG_PLUGIN_PATH);
        Pass(now_ + 16);
        // Each failure cuts the record list where its step ends, keeping that step's message, and
        // nothing is applied.
        EXPECT_EQ(NewLines(), Join({"372", "374", "383. hk=-1, pk=87"}, row.records));
        EXPECT_TRUE(hook::GetWorld().persistentWeather.empty());
        // Unloading and waiting for threads lets each row's fetch worker finish before the next
        // row loads.
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    }
}

// In the first row a zero handle is not checked and gives pNN=0; handle 7, which is in entities,
// gives 1, and 9 gives 0; the fade value is recorded as the game returns it, -3 included.
TEST_F(DiagnosticTest, PlayerAndScreenAreRecordedAsTheGameAnswers) {
    struct Row {
        int32_t player;
        int32_t faded;
        Lines records;
        bool entityAsked;
    } rows[] = {
        {0, 1, Applied("0", "1"), false},
        {7, -3, Applied("1", "-3"), true},  // a handle the game knows
        {9, 2, Applied("0", "2"), true},    // a handle of nobody
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.player);
        hook::EditWorld([&](hook::World& world) {
            world.playerHandle = row.player;
            world.entities = {7};
            world.screenFadedOut = row.faded;
        });
        Start(100000, SKYLOOM_DIAG_PLUGIN_PATH);
        // Drops the start's lines and the call records, so only this pass's lines and calls are
        // compared.
        NewLines();
        hook::ResetRecords();
        Pass(now_ + 16);
        EXPECT_EQ(NewLines(), row.records);
        bool asked = false;
        for (const auto& call : hook::Calls()) {
            if (call.hash != native::kDoesEntityExist) continue;
            asked = true;
            // The handle is passed as its 32 bits widened to 64, so 7 arrives as 7.
            EXPECT_EQ(call.raw, std::vector<uint64_t>{static_cast<uint32_t>(row.player)});
        }
        EXPECT_EQ(asked, row.entityAsked);
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    }
}

TEST_F(DiagnosticTest, AFailedConversionEndsTheRecordsAt374) {
    settings_.holdKey = "Ctrl";
    Start(100000, SKYLOOM_DIAG_PLUGIN_PATH);
    // Ctrl is no number, so the conversion throws, and its message takes the place of 383 and
    // everything after it.
    EXPECT_EQ(NewLines(), (Lines{"372", "374", "invalid stoi argument"}));
}

TEST_F(DiagnosticTest, ThePlainBuildHasNoneOfIt) {
    Answer(500);
    Start(100000);
    Pass(now_ + 16);
    EXPECT_EQ(hook::GetWorld().persistentWeather, "RAIN");
    EXPECT_TRUE(NewLines().empty());
    // The plain build neither writes records nor asks the game for the player handle or the screen
    // fade.
    for (const auto& call : hook::Calls())
        EXPECT_TRUE(call.hash != native::kPlayerHandle && call.hash != native::kIsScreenFadedOut) << call.name;

    // Not even the record texts are in the plain binary.
    auto contains = [](const char* path, const std::string& text) {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole binary as bytes, so a text is found wherever it sits in the file.
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return bytes.find(text) != std::string::npos;
    };
    for (const char* text : {"383. hk=", "434. pNN="}) {
        EXPECT_FALSE(contains(SKYLOOM_PLUGIN_PATH, text)) << text;
        EXPECT_TRUE(contains(SKYLOOM_DIAG_PLUGIN_PATH, text)) << text;
    }
}

}  // namespace
