// Tests for the settings loader and the helpers it relies on: integer
// conversion and string joining.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "common/join_strings.h"
#include "common/string_to_int.h"
#include "host/plugin_records.h"
#include "settings_file.h"
#include "temp_workdir.h"

namespace {

// This is the key LoadSettings falls back on when API_KEY is absent or holds no text besides white
// space; the API key cases expect it.
constexpr char kBuiltInKey[] = "7c04a9d3b2e8f1605d4c3a2b9e8f7d61";

// A complete, valid file; tests change or leave out elements.
SettingsFile Valid() {
    // The other elements keep SettingsFile's defaults, which the tests read back as
    // ENABLED_ON_STARTUP true, HOLD_KEY 17, LOG_WHEN_GET_SET_WEATHER true and
    // NOTIFY_WHEN_SET_WEATHER false.
    SettingsFile file;
    file.pressKey = "87";
    file.location = "Oslo,NO";
    file.logUrlAndResponse = "1";
    file.apiKey = "abc";
    return file;
}

// Each test runs in its own temporary working directory, so the Skyloom.xml written there is the
// one LoadSettings reads.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPluginRecords(); }

    static void WriteSettingsFile(const std::string& content) { TempWorkingDirectory::Write("Skyloom.xml", content); }

    // settings_ lives for the whole test, so a load that stops early leaves fields from earlier
    // loads or earlier elements in place.
    void Load(const SettingsFile& file) {
        WriteSettingsFile(file.Text());
        LoadSettings(settings_);
    }

    // LoadSettings throws StringToInt's Refusal with its text, of the number
    // kind, naming the element that held the number.
    template <typename Refusal>
    void ExpectNumberRefused(const char* what, const char* element) {
        // FAIL() returns from this helper, so a load that throws nothing ends the check here. The
        // dynamic_cast then confirms that the caught standard exception is also a SettingsError
        // carrying the element name.
        try {
            LoadSettings(settings_);
            FAIL() << "no exception";
        } catch (const Refusal& error) {
            EXPECT_STREQ(error.what(), what);
            auto* named = dynamic_cast<const SettingsError*>(&error);
            ASSERT_NE(named, nullptr) << "the exception names no element";
            EXPECT_EQ(named->kind, SettingsErrorKind::kNumberUnreadable);
            EXPECT_STREQ(named->element, element);
        }
    }

    // The message of the runtime_error LoadSettings throws, or "" after a
    // recorded failure when it throws nothing.
    std::string LoadError() {
        // Only std::runtime_error is caught. std::invalid_argument and std::out_of_range derive
        // from std::logic_error, so number refusals escape this helper; it suits file and element
        // errors.
        try {
            LoadSettings(settings_);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        ADD_FAILURE() << "LoadSettings did not throw std::runtime_error";
        return "";
    }

    // The record the loads fill, as the controller's own is filled.
    WeatherSettingsRecord settings_;

private:
    // The directory member is constructed with the fixture, so it exists before SetUp and every
    // test body.
    TempWorkingDirectory workdir_{"skyloom-settings"};
};

// The result must hold exactly the concatenation with a '\0' right after it. Empty halves and
// non-ASCII bytes are included.
TEST(JoinStringsTest, JoinsIntoExactlySizedTerminatedString) {
    const std::pair<const char*, const char*> cases[] = {{"", ""}, {"ab", ""}, {"", "cd"}, {"&APPID=", "k\xC3\xA9y"}};
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::string(first) + "|" + second);
        const std::string expected = std::string(first) + second;
        const auto joined = JoinStrings(first, second);
        EXPECT_EQ(std::string(joined.get()), expected);
        EXPECT_EQ(joined[expected.size()], '\0');
    }
}

TEST(StringToIntTest, ReadsValues) {
    struct Case {
        const char* text;
        int base;
        int32_t expected;
    };
    // Base 0 chooses the base from the prefix: 0x or 0X means hexadecimal, and a leading 0 means
    // octal. Leading white space and one sign are skipped, and reading stops at the first byte
    // that is not a digit. So "08" reads 0 because 8 ends the octal scan, "0xfFz" reads 255, and
    // "0x1B" in base 10 reads only the 0.
    const Case cases[] = {
        {" 12 ", 0, 12},
        {"12abc", 0, 12},
        {"+7", 0, 7},
        {"-1", 0, -1},
        {"0", 0, 0},
        {"-0", 0, 0},
        {"\t\n\v\f\r 5", 0, 5},
        {"0x1B", 0, 27},
        {"0X1b", 0, 27},
        {"-0x1B", 0, -27},
        {"0xfFz", 0, 255},
        {"0x57", 0, 0x57},
        {"010", 0, 8},
        {" -010", 0, -8},
        {"08", 0, 0},   // octal scan stops at 8
        {"0x", 10, 0},  // no prefix in base 10: reads "0", stops at 'x'
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, INT32_MIN},
        {"0x7FFFFFFF", 0, 2147483647},
        {"-0x80000000", 0, INT32_MIN},
        {"017777777777", 0, 2147483647},
        {"000000000000000000000000000000042", 10, 42},
        {"0x1B", 10, 0},
        {"010", 10, 10},
        {"-2147483648", 10, INT32_MIN},
        {"12abc", 10, 12},
    };
    // The trace shows the text and base of whichever case fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base));
        EXPECT_EQ(StringToInt(c.text, c.base), c.expected);
    }
}

TEST(StringToIntTest, RejectsTextWithoutDigits) {
    const char* const cases[] = {
        "",
        "   ",
        "true",
        "+",
        "-",
        "+-1",
        "- 1",
        "x1B",
        "\xA0"
        "12",
        "\xC2\xA0"
        "12",
        "abc",
    };
    // A hexadecimal prefix is skipped, so without hex digits after it
    // nothing is left to read.
    const char* const hexPrefixOnly[] = {"0x", "0Xg", "-0x-1"};
    // Every case must throw std::invalid_argument with this exact message. The plain cases are
    // tried in both base 0 and base 10.
    auto expectInvalid = [](const char* text, int base) {
        SCOPED_TRACE(std::string("\"") + text + "\" base " + std::to_string(base));
        try {
            StringToInt(text, base);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "invalid stoi argument");
        }
    };
    for (const char* text : cases)
        for (int base : {0, 10}) expectInvalid(text, base);
    for (const char* text : hexPrefixOnly) expectInvalid(text, 0);
}

TEST(StringToIntTest, RejectsValuesOutsideInt32) {
    const std::string longDigits(400, '9');
    // Each value lies just past int32. 2147483648 is INT32_MAX + 1, 0x80000000 is the same, and
    // octal 020000000000 is 2 * 8^10 = 2^31. The wrap cases show overflow must be caught before
    // any fixed-width accumulator wraps. The 400-digit runs, even with letters after them, must
    // still report out of range.
    const std::pair<std::string, int> cases[] = {
        {"2147483648", 0},
        {"2147483648", 10},
        {"-2147483649", 10},
        {"0x80000000", 0},
        {"-0x80000001", 0},
        {"020000000000", 0},
        {"4294967296", 10},            // would wrap to 0 in a 32-bit accumulator
        {"18446744073709551617", 10},  // would wrap to 1 in a 64-bit accumulator
        {longDigits, 10},
        {"0x" + std::string(400, 'f'), 0},
        {"-" + longDigits + "abc", 0},
    };
    for (const auto& [text, base] : cases) {
        SCOPED_TRACE(text.substr(0, 40) + " base " + std::to_string(base));
        try {
            StringToInt(text.c_str(), base);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "stoi argument out of range");
        }
    }
}

// The tests write Skyloom.xml from their own list of its elements, kept
// apart from the plug-in's table on purpose; this holds the two together.
TEST(SettingsTableTest, TheTestsListTheTablesElementsInItsOrder) {
    // kSettingsElementNames is the tests' own list. It must have the same length as the loader's
    // table and agree with it at each position on name and on whether the element may be left out.
    ASSERT_EQ(std::size(kSettingsElements), kSettingsElementCount);
    for (size_t i = 0; i < kSettingsElementCount; ++i) {
        SCOPED_TRACE(kSettingsElementNames[i].name);
        EXPECT_STREQ(kSettingsElements[i].name, kSettingsElementNames[i].name);
        EXPECT_EQ(kSettingsElements[i].mayBeLeftOut, kSettingsElementNames[i].optional);
    }
}

TEST_F(SettingsTest, LoadsFullFile) {
    // The file mixes comments, an unknown element, a lower-case location, a PRESS_KEY nested in
    // GROUP and repeated elements. Only direct children of SETTINGS with the exact upper-case name
    // count, and the first of a repeated name wins. So LOCATION is Bergen,NO and PRESS_KEY is
    // 0x57, not 1.
    WriteSettingsFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Skyloom settings -->\n"
        "<!-- Keys are Windows virtual-key codes. -->\n"
        "<SETTINGS>\n"
        "  <API_KEY>0123abcd</API_KEY>\n"
        "  <NOTE>not a setting</NOTE>\n"
        "  <location>Ignored,XX</location>\n"
        "  <LOCATION>Bergen,NO</LOCATION>\n"
        "  <GROUP><PRESS_KEY>1</PRESS_KEY></GROUP>\n"
        "  <PRESS_KEY>0x57</PRESS_KEY>\n"
        "  <NOTIFY_WHEN_SET_WEATHER>1</NOTIFY_WHEN_SET_WEATHER>\n"
        "  <LOCATION>Oslo,NO</LOCATION>\n"
        "  <HOLD_KEY>-1</HOLD_KEY>\n"
        "  <LOG_URL_AND_RESPONSE>0</LOG_URL_AND_RESPONSE>\n"
        "  <!-- between -->\n"
        "  <ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP>\n"
        "  <LOG_WHEN_GET_SET_WEATHER>1</LOG_WHEN_GET_SET_WEATHER>\n"
        "</SETTINGS>\n");

    LoadSettings(settings_);

    EXPECT_TRUE(settings_.enabledOnStartup);
    EXPECT_EQ(settings_.holdKey, -1);
    EXPECT_EQ(settings_.pressKey, 0x57);
    EXPECT_EQ(settings_.location.written, "Bergen,NO");
    EXPECT_TRUE(settings_.logWhenGetSetWeather);
    EXPECT_FALSE(settings_.logUrlAndResponse);
    EXPECT_TRUE(settings_.notifyWhenSetWeather);
    EXPECT_EQ(settings_.apiKey, "0123abcd");
}

// A flag is read as a number, and any nonzero value is true. " 0x0 " reads 0 and so is false,
// while "010" reads octal 8 and so is true.
TEST_F(SettingsTest, FlagIsTrueForAnyNonZeroValue) {
    const std::pair<const char*, bool> cases[] = {
        {"0", false}, {"1", true}, {"2", true}, {"-1", true}, {" 0x0 ", false}, {"010", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Starting each case from the opposite value proves the load wrote the field.
        settings_.enabledOnStartup = !expected;
        Load(Valid().With("ENABLED_ON_STARTUP", text));
        EXPECT_EQ(settings_.enabledOnStartup, expected);
    }
}

TEST_F(SettingsTest, KeysKeepNegativeValues) {
    // Keys are read with base 0 and keep their sign, so "-0x10" gives -16.
    Load(Valid().With("HOLD_KEY", "-5").With("PRESS_KEY", "-0x10"));
    EXPECT_EQ(settings_.holdKey, -5);
    EXPECT_EQ(settings_.pressKey, -16);
}

TEST_F(SettingsTest, ConversionFailureKeepsEarlierFieldsAndLeavesLaterOnes) {
    // "true" holds no digits, so the load stops at LOG_URL_AND_RESPONSE. The elements read before
    // it keep their values, while LOG_URL_AND_RESPONSE itself, NOTIFY_WHEN_SET_WEATHER and API_KEY
    // keep the record's defaults.
    WriteSettingsFile(Valid().With("LOG_URL_AND_RESPONSE", "true").Text());
    ExpectNumberRefused<std::invalid_argument>("invalid stoi argument", "LOG_URL_AND_RESPONSE");
    EXPECT_TRUE(settings_.enabledOnStartup);
    EXPECT_EQ(settings_.holdKey, 17);
    EXPECT_EQ(settings_.pressKey, 87);
    EXPECT_EQ(settings_.location.written, "Oslo,NO");
    EXPECT_TRUE(settings_.logWhenGetSetWeather);
    EXPECT_FALSE(settings_.logUrlAndResponse);
    EXPECT_FALSE(settings_.notifyWhenSetWeather);
    EXPECT_EQ(settings_.apiKey, "");

    // After a reset, PRESS_KEY at 0x100000000 (2^32) overflows int32. HOLD_KEY, read earlier, is
    // set; LOCATION, read after, stays empty.
    settings_ = {};
    WriteSettingsFile(Valid().With("PRESS_KEY", "0x100000000").Text());
    ExpectNumberRefused<std::out_of_range>("stoi argument out of range", "PRESS_KEY");
    EXPECT_EQ(settings_.holdKey, 17);
    EXPECT_EQ(settings_.location.written, "");
}

// Files written before the transition and the clock settings keep working:
// without them Skyloom changes the weather at once and leaves the clock alone.
TEST_F(SettingsTest, TransitionAndClockAreReadOrOffWhenAbsent) {
    // 0x258 is 600, the largest accepted transition. Starting each case from -7 and the opposite
    // syncClock shows that an absent element writes 0 or false rather than leaving the field
    // alone.
    const struct {
        const char* name;
        SettingsFile file;
        int32_t seconds;
        bool syncClock;
    } cases[] = {
        {"an older file", Valid().Without("TRANSITION_SECONDS").Without("SYNC_CLOCK"), 0, false},
        {"the sample's", Valid().With("TRANSITION_SECONDS", "30").With("SYNC_CLOCK", "0"), 30, false},
        {"the longest, in hexadecimal", Valid().With("TRANSITION_SECONDS", "0x258"), 600, false},
        {"the clock alone", Valid().Without("TRANSITION_SECONDS").With("SYNC_CLOCK", "1"), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.transitionSeconds = -7;
        settings_.syncClock = !c.syncClock;
        Load(c.file);
        EXPECT_EQ(settings_.transitionSeconds, c.seconds);
        EXPECT_EQ(settings_.syncClock, c.syncClock);
    }
}

TEST_F(SettingsTest, TransitionAndClockOutsideTheirRangeAreRefusedByName) {
    const struct {
        const char* element;
        const char* text;
        const char* message;
    } cases[] = {
        {"TRANSITION_SECONDS", "601", "Skyloom.xml: the element TRANSITION_SECONDS must be a number from 0 to 600"},
        {"TRANSITION_SECONDS", "-1", "Skyloom.xml: the element TRANSITION_SECONDS must be a number from 0 to 600"},
        {"SYNC_CLOCK", "2", "Skyloom.xml: the element SYNC_CLOCK must be a number from 0 to 1"},
        {"SYNC_CLOCK", "-1", "Skyloom.xml: the element SYNC_CLOCK must be a number from 0 to 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.text);
        WriteSettingsFile(Valid().With(c.element, c.text).Text());
        try {
            LoadSettings(settings_);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), c.message);
            auto* details = dynamic_cast<const SettingsError*>(&error);
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(details->kind, SettingsErrorKind::kNumberOutOfRange);
            EXPECT_STREQ(details->element, c.element);
        }
    }
    // A word is refused as every other number is.
    WriteSettingsFile(Valid().With("TRANSITION_SECONDS", "slow").Text());
    ExpectNumberRefused<std::invalid_argument>("invalid stoi argument", "TRANSITION_SECONDS");
}

TEST_F(SettingsTest, ApiKeyIsTheOneWrittenOrTheBuiltInOne) {
    struct Case {
        const char* name;
        SettingsFile file;
        std::string expected;
    };
    // A key is the element's text after entities and CDATA are resolved, with surrounding white
    // space kept. The built-in key replaces text that is absent, empty, only ASCII white space
    // (however written), or a child element instead of text. A no-break space counts as content.
    const Case cases[] = {
        {"plain", Valid().With("API_KEY", "k1"), "k1"},
        {"surrounding white space kept", Valid().With("API_KEY", "\n   a b\t\n  "), "\n   a b\t\n  "},
        {"entity resolved", Valid().With("API_KEY", "a&amp;b"), "a&b"},
        {"lone accented letter", Valid().With("API_KEY", "\xC3\xA9"), "\xC3\xA9"},
        {"absent", Valid().Without("API_KEY"), kBuiltInKey},
        {"empty", Valid().With("API_KEY", ""), kBuiltInKey},
        {"spaces only", Valid().With("API_KEY", "   \n  "), kBuiltInKey},
        {"white space from character references", Valid().With("API_KEY", "&#32;&#9;&#10;&#11;&#12;&#13;"),
         kBuiltInKey},
        {"white space in CDATA", Valid().With("API_KEY", "<![CDATA[ \t ]]>"), kBuiltInKey},
        {"no-break space is a key", Valid().With("API_KEY", "&#160;"), "\xC2\xA0"},
        {"child element instead of text", Valid().With("API_KEY", "<KEY>k</KEY>"), kBuiltInKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "stale" shows that every case, the fallback ones included, overwrote the field.
        settings_.apiKey = "stale";
        Load(c.file);
        EXPECT_EQ(settings_.apiKey, c.expected);
    }
}

TEST_F(SettingsTest, LocationIsStoredAsWritten) {
    // LOCATION is kept as written, white space included, with character references and entities
    // resolved and CDATA taken as its plain content.
    const std::pair<const char*, const char*> cases[] = {
        {"  New York, US \n", "  New York, US \n"},
        {"S&#227;o Paulo &amp; more", "S\xC3\xA3o Paulo & more"},
        {"<![CDATA[ <Oslo> ]]>", " <Oslo> "},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Load(Valid().With("LOCATION", text));
        EXPECT_EQ(settings_.location.written, expected);
    }
}

// The form is decided as the file is read: the record holds it, with the
// texts its request needs; anything that is no other form is a name.
TEST_F(SettingsTest, LocationsFormIsDecidedAsItIsRead) {
    using Form = WeatherPlace::Form;
    // Coordinates keep their written text, with latitude and longitude stored without the leading
    // space and plus sign, and whatever follows them stored separately. The id form stores the
    // digits after id:. A text matching neither form is a name with the other parts empty.
    const WeatherPlace cases[] = {
        {Form::kCoordinates, " +49.8383, 24.0232&units=imperial", "49.8383", "24.0232", "", "&units=imperial"},
        {Form::kCityId, "id:702550", "", "", "702550", ""},
        {Form::kName, "10115,DE&units=imperial", "", "", "", ""},
    };
    for (const WeatherPlace& expected : cases) {
        SCOPED_TRACE(expected.written);
        settings_.location = {};
        Load(Valid().With("LOCATION", expected.written));
        EXPECT_TRUE(settings_.location == expected);
    }
}

// Coordinates beyond the Earth's and a city id without its number stop the
// load as a bad number does, named, with what LOCATION must give.
TEST_F(SettingsTest, LocationsOutsideTheirFormsAreRefusedByName) {
    const std::string latitude =
        "Skyloom.xml: the element LOCATION must give a latitude from -90 to 90 first, as in 49.8383,24.0232";
    const std::string longitude =
        "Skyloom.xml: the element LOCATION must give a longitude from -180 to 180 after the latitude, as in "
        "49.8383,24.0232";
    const std::string cityId =
        "Skyloom.xml: the element LOCATION must give the city's number after id:, as in id:702550";
    // The rejected latitudes are 95.5 and -90.0001 beyond ±90, "00091" reading as 91, and a
    // 30-digit value. A trailing query does not rescue a bad latitude. 180.5 and -181 break the
    // longitude range. The id cases are id: followed by nothing, by non-digits, or by a sign;
    // "ID:" is taken as the same prefix.
    const struct {
        const char* location;
        const std::string& message;
    } cases[] = {
        {"95.5,10.0", latitude},
        {"-90.0001,0", latitude},
        {"00091,0", latitude},
        {"123456789012345678901234567890,0", latitude},
        {"95.5,10.0&units=imperial", latitude},
        {"0,180.5", longitude},
        {"-45, -181", longitude},
        {"id:", cityId},
        {"id:12a", cityId},
        {"ID: -5", cityId},
        {"id:&units=imperial", cityId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        WriteSettingsFile(Valid().With("LOCATION", c.location).Text());
        try {
            LoadSettings(settings_);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message);
            auto* details = dynamic_cast<const SettingsError*>(&error);
            ASSERT_NE(details, nullptr);
            // The address of the message tells the cases apart. Latitude and longitude rows are
            // std::out_of_range of kind kNumberOutOfRange naming LOCATION, while city id rows are
            // kFileBroken with no element.
            const bool range = &c.message != &cityId;
            EXPECT_EQ(details->kind, range ? SettingsErrorKind::kNumberOutOfRange : SettingsErrorKind::kFileBroken);
            EXPECT_EQ(dynamic_cast<const std::out_of_range*>(&error) != nullptr, range);
            EXPECT_STREQ(details->element, range ? "LOCATION" : nullptr);
        }
    }
}

// Each load replaces both strings. Leaving API_KEY out brings back the built-in key, and the third
// load's LOCATION is Valid's again.
TEST_F(SettingsTest, ReloadReplacesStrings) {
    Load(Valid().With("LOCATION", "Oslo,NO").With("API_KEY", "first"));
    EXPECT_EQ(settings_.apiKey, "first");

    Load(Valid().Without("API_KEY").With("LOCATION", "Tromso,NO"));
    EXPECT_EQ(settings_.location.written, "Tromso,NO");
    EXPECT_EQ(settings_.apiKey, kBuiltInKey);

    Load(Valid().With("API_KEY", "second"));
    EXPECT_EQ(settings_.location.written, "Oslo,NO");
    EXPECT_EQ(settings_.apiKey, "second");
}

TEST_F(SettingsTest, MissingFileIsReported) {
    // Nothing was written in the fresh directory, so the load fails before any field is touched
    // and location stays empty.
    const std::string message = LoadError();
    EXPECT_NE(message.find("Skyloom.xml could not be read"), std::string::npos) << message;
    EXPECT_EQ(settings_.location.written, "");
}

TEST_F(SettingsTest, BrokenDocumentIsReported) {
    // Empty, blank, unclosed and non-XML content is not well-formed. Well-formed content whose
    // root is not an upper-case SETTINGS, including one nested under another root, has no SETTINGS
    // element.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Skyloom.xml is not well-formed XML"},
        {"  \n\t", "Skyloom.xml is not well-formed XML"},
        {"<SETTINGS><ENABLED_ON_STARTUP>1</SETTINGS>", "Skyloom.xml is not well-formed XML"},
        {"<SETTINGS>", "Skyloom.xml is not well-formed XML"},
        {"not xml at all <", "Skyloom.xml is not well-formed XML"},
        {"<?xml version=\"1.0\"?><!-- only a comment -->", "Skyloom.xml has no SETTINGS element"},
        {"<CONFIG><ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP></CONFIG>", "Skyloom.xml has no SETTINGS element"},
        {"<settings><ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP></settings>", "Skyloom.xml has no SETTINGS element"},
        {"<ROOT><SETTINGS><ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP></SETTINGS></ROOT>",
         "Skyloom.xml has no SETTINGS element"},
    };
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(content);
        WriteSettingsFile(content);
        const std::string message = LoadError();
        // rfind at position 0 checks only the start, so the message may carry detail after the
        // expected text.
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        // enabledOnStartup stays false, so nothing was read from the broken document.
        EXPECT_FALSE(settings_.enabledOnStartup);
    }
}

TEST_F(SettingsTest, MissingElementIsReportedByName) {
    // Each required element is left out in turn, and the message must name that one.
    for (const SettingsElement& element : kSettingsElements) {
        if (element.mayBeLeftOut) continue;
        const char* name = element.name;
        SCOPED_TRACE(name);
        WriteSettingsFile(Valid().Without(name).Text());
        EXPECT_EQ(LoadError(), std::string("Skyloom.xml: the element ") + name + " is missing from SETTINGS");
    }
}

TEST_F(SettingsTest, ElementWithoutValueIsReportedByName) {
    for (const SettingsElement& element : kSettingsElements) {
        if (element.mayBeEmpty) continue;
        const char* name = element.name;
        // Empty text, white space, a comment alone and a child element all count as no value for
        // an element that may not be empty.
        for (const char* text : {"", "   ", "<!-- set me -->", "<VALUE>1</VALUE>"}) {
            SCOPED_TRACE(std::string(name) + " = \"" + text + "\"");
            WriteSettingsFile(Valid().With(name, text).Text());
            EXPECT_EQ(LoadError(), std::string("Skyloom.xml: the element ") + name + " has no value");
        }
    }
}

// Code that acts on a settings error tells it by its kind, never by its
// message: every error the loader throws carries one.
TEST_F(SettingsTest, EachErrorCarriesItsKind) {
    using Kind = SettingsErrorKind;
    const struct {
        const char* name;
        std::string content;  // empty: no file
        Kind kind;
    } cases[] = {
        {"missing", "", Kind::kFileUnreadable},
        {"not XML", "<SETTINGS>", Kind::kFileBroken},
        {"no SETTINGS", "<OPTIONS/>", Kind::kFileBroken},
        {"an element missing", Valid().Without("PRESS_KEY").Text(), Kind::kFileBroken},
        {"an element without a value", Valid().With("LOCATION", "").Text(), Kind::kFileBroken},
        {"a word for a number", Valid().With("HOLD_KEY", "ctrl").Text(), Kind::kNumberUnreadable},
        {"a number out of its range", Valid().With("SYNC_CLOCK", "2").Text(), Kind::kNumberOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Any file from the previous case is removed first, so an empty content really means no
        // file.
        std::filesystem::remove("Skyloom.xml");
        if (!c.content.empty()) WriteSettingsFile(c.content);
        try {
            LoadSettings(settings_);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            auto* details = dynamic_cast<const SettingsError*>(&error);
            ASSERT_NE(details, nullptr) << error.what();
            EXPECT_EQ(details->kind, c.kind) << error.what();
            // Only the two number kinds name an element; file errors carry a null element.
            EXPECT_EQ(details->element != nullptr,
                      c.kind == Kind::kNumberUnreadable || c.kind == Kind::kNumberOutOfRange);
        }
    }
    // A folder where the file should be cannot be read as one.
    std::filesystem::remove("Skyloom.xml");
    // A directory named Skyloom.xml exists but cannot be read as a file, which gives
    // kFileUnreadable, not kFileBroken.
    std::filesystem::create_directory("Skyloom.xml");
    try {
        LoadSettings(settings_);
        ADD_FAILURE() << "no exception";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.kind, Kind::kFileUnreadable);
    }
}

// The file at a given path is read, not the current directory's; the
// messages name Skyloom.xml all the same, as the player's file is called.
TEST_F(SettingsTest, LoadSettingsFromReadsTheFileItIsGiven) {
    // The working directory's own Skyloom.xml says Here, so reading There proves the given path
    // was used.
    WriteSettingsFile(Valid().With("LOCATION", "Here").Text());
    std::filesystem::create_directory("elsewhere");
    TempWorkingDirectory::Write("elsewhere/Other.xml", Valid().With("LOCATION", "There").Text());
    LoadSettingsFrom("elsewhere/Other.xml", settings_);
    EXPECT_EQ(settings_.location.written, "There");

    try {
        // No such file exists under elsewhere, so this load fails, and the message still names
        // Skyloom.xml rather than the path.
        LoadSettingsFrom("elsewhere/Skyloom.xml", settings_);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Skyloom.xml could not be read: the file was not found or could not be opened");
    }
}

TEST_F(SettingsTest, ElementErrorKeepsEarlierFields) {
    // The load stops at the missing LOG_URL_AND_RESPONSE. Fields read before it are set, while
    // NOTIFY_WHEN_SET_WEATHER and API_KEY keep their defaults. LoadError's text is not checked
    // here.
    WriteSettingsFile(Valid().Without("LOG_URL_AND_RESPONSE").Text());
    LoadError();
    EXPECT_TRUE(settings_.enabledOnStartup);
    EXPECT_EQ(settings_.pressKey, 87);
    EXPECT_EQ(settings_.location.written, "Oslo,NO");
    EXPECT_TRUE(settings_.logWhenGetSetWeather);
    EXPECT_FALSE(settings_.notifyWhenSetWeather);
    EXPECT_EQ(settings_.apiKey, "");
}

// The fuzzer reads settings through the in-memory loader; it must agree
// with the file loader on every outcome, errors included.
TEST_F(SettingsTest, InMemoryLoaderAgreesWithFileLoader) {
    // The outcome pairs the error text (empty when nothing is thrown) with the record as the load
    // left it, partial fills included.
    auto outcome = [](void (*load)(WeatherSettingsRecord&)) {
        std::string error;
        WeatherSettingsRecord settings;
        try {
            load(settings);
        } catch (const std::exception& thrown) {
            error = thrown.what();
        }
        return std::make_pair(error, settings);
    };
    // content is static so the capture-less lambda, passed as a plain function pointer, can read
    // the current case.
    static std::string content;
    // The cases include a byte order mark, number refusals, and a NUL followed by garbage or
    // inside SETTINGS. The explicit length 22 keeps that NUL in the string, and the in-memory
    // loader gets content.size(), so both loaders see the same bytes. The empty case writes an
    // empty file rather than none.
    const std::string cases[] = {
        Valid().Text(),
        "\xEF\xBB\xBF" + Valid().With("LOCATION", " S&#227;o Paulo ").Text(),
        Valid().With("PRESS_KEY", "true").Text(),
        Valid().With("HOLD_KEY", "2147483648").Text(),
        Valid().With("LOG_WHEN_GET_SET_WEATHER", "0").With("NOTIFY_WHEN_SET_WEATHER", "0").Text(),
        Valid().Without("API_KEY").Text(),
        Valid().Text() + std::string(1, '\0') + "<garbage",
        std::string("<SETTINGS>\0</SETTINGS>", 22),
        "",
        "<SETTINGS>",
        "<OPTIONS/>",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        content = text;
        WriteSettingsFile(content);
        auto fromFile = outcome(LoadSettings);
        auto fromMemory = outcome(
            [](WeatherSettingsRecord& settings) { LoadSettingsFromMemory(content.data(), content.size(), settings); });
        EXPECT_EQ(fromMemory.first, fromFile.first);
        EXPECT_TRUE(fromMemory.second == fromFile.second);
    }
}

}  // namespace
