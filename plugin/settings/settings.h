// The player's settings: one table of the elements of Skyloom.xml, the
// record made from it, and the loader that fills a record in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// LOCATION as read: which of its three forms the player wrote, decided once
// as the settings are read, and the texts the request is made of. The
// request (weather/request_url.cpp) only puts them together.
struct WeatherPlace {
    enum class Form {
        kName,         // anything else: sent as q=, as written
        kCoordinates,  // LAT,LON: sent as lat= and lon=
        kCityId,       // id:NUMBER: sent as id=
    };
    Form form = Form::kName;
    // As written, white space and all: a name's request, and the player's view.
    std::string written;
    // kCoordinates: each number as written, without the white space around
    // it or a '+'.
    std::string latitude;
    std::string longitude;
    // kCityId: its digits.
    std::string cityId;
    // kCoordinates and kCityId: from the first '&' on, as written: parameters
    // the player adds (a name keeps its own in `written`).
    std::string tail;

    friend bool operator==(const WeatherPlace&, const WeatherPlace&) = default;
};

// How an element is read: each kind names the type of its field and whether
// the element may be left out. The loader has a reader for each
// (settings.cpp).
namespace setting {
// Required; any number but 0 is on.
struct Flag {
    using Type = bool;
    static constexpr bool kOptional = false;
};
// Required; a virtual-key code as written, any 32-bit number.
struct Key {
    using Type = int32_t;
    static constexpr bool kOptional = false;
};
// A reader of its own: the player's key as written, white space and all;
// or, when the file gives none, kBuiltInApiKey, which players without a key
// of their own share.
struct ApiKey {
    using Type = std::string;
    static constexpr bool kOptional = true;
};
// A reader of its own: required text, its form decided as it is read
// (PlaceOf).
struct Location {
    using Type = WeatherPlace;
    static constexpr bool kOptional = false;
};
// Optional 0 or 1; the row's `missing` when left out.
struct Switch {
    using Type = bool;
    static constexpr bool kOptional = true;
};
// Optional seconds from 0 to the row's `highest`; `missing` when left out.
struct Seconds {
    using Type = int32_t;
    static constexpr bool kOptional = true;
};
}  // namespace setting

// X(ELEMENT, field, kind, highest, missing, offWords, onWords): one row an
// element of SETTINGS, in the order the loader reads them. highest and
// missing serve the optional kinds alone. offWords and onWords name
// skyloom-check's words for an optional value (checker/check_texts.h: off
// and on, or no change and the words before the seconds), which only it
// expands; nullptr where its settings line words the element apart.
// Adding a setting is a row here, plus what it does and its words for the
// player; an element added after the first files were written must be
// optional, with the value that keeps the behaviour those files had.
// clang-format off
#define SKYLOOM_SETTINGS(X)                                                                                    \
    /* Read only when the controller starts; the controller keeps the on/off state after that. */          \
    X(ENABLED_ON_STARTUP,       enabledOnStartup,     Flag,    0,   0, nullptr, nullptr)                       \
    /* -1: no hold key. */                                                                                     \
    X(HOLD_KEY,                 holdKey,              Key,     0,   0, nullptr, nullptr)                       \
    X(PRESS_KEY,                pressKey,             Key,     0,   0, nullptr, nullptr)                       \
    X(LOCATION,                 location,             Location, 0,  0, nullptr, nullptr)                       \
    X(LOG_WHEN_GET_SET_WEATHER, logWhenGetSetWeather, Flag,    0,   0, nullptr, nullptr)                       \
    X(LOG_URL_AND_RESPONSE,     logUrlAndResponse,    Flag,    0,   0, nullptr, nullptr)                       \
    X(NOTIFY_WHEN_SET_WEATHER,  notifyWhenSetWeather, Flag,    0,   0, nullptr, nullptr)                       \
    X(API_KEY,                  apiKey,               ApiKey,  0,   0, nullptr, nullptr)                       \
    /* Seconds each weather change takes; 0 changes it at once. */                                             \
    X(TRANSITION_SECONDS,       transitionSeconds,    Seconds, 600, 0, kAtOnce, kChangeTakes)                  \
    /* Whether the game's clock shows the place's local time. */                                               \
    X(SYNC_CLOCK,               syncClock,            Switch,  1,   0, kClockAlone, kClockFollows)            \
    /* Whether the wind and the rain's strength follow what the reply measured. */                             \
    X(FOLLOW_WIND_AND_RAIN,     followWindAndRain,    Switch,  1,   0, kWindAndRainAlone, kWindAndRainFollow) \
    /* Whether a snowfall is set as XMAS, the one weather with snow lying on the ground. */                    \
    X(SNOW_ON_GROUND,           snowOnGround,         Switch,  1,   0, kSnowFalls, kSnowLies)                 \
    /* Whether a story mission keeps its own weather and time while it runs. */                                \
    X(PAUSE_IN_MISSIONS,        pauseInMissions,      Switch,  1,   0, kMissionsFollow, kMissionsKeepTheirs)  \
    /* Whether the request goes over plain HTTP, for a network that cannot do HTTPS. */                        \
    X(PLAIN_HTTP,               plainHttp,            Switch,  1,   0, kOverHttps, kOverPlainHttp)
// clang-format on

// The settings as read, a field a row. Its owner fills it with one of the
// loaders below: the plug-in's controller its own, skyloom-check its own.
struct WeatherSettingsRecord {
#define SKYLOOM_SETTING_FIELD(element, field, kind, highest, missing, offWords, onWords) setting::kind::Type field{};
    SKYLOOM_SETTINGS(SKYLOOM_SETTING_FIELD)
#undef SKYLOOM_SETTING_FIELD

    friend bool operator==(const WeatherSettingsRecord&, const WeatherSettingsRecord&) = default;
};

// The table's elements, in its order, and whether each may be left out:
// for the tests that hold the table to the file format they write out.
struct SettingsElementName {
    const char* name;
    bool optional;
};
extern const SettingsElementName kSettingsElementNames[];
extern const size_t kSettingsElementCount;

inline constexpr char kBuiltInApiKey[] = "7c04a9d3b2e8f1605d4c3a2b9e8f7d61";

// The kinds of error the settings loaders throw, for code that acts on the
// kind; the player reads the message.
enum class SettingsErrorKind {
    kFileUnreadable,    // not found, not opened or not read
    kFileBroken,        // not well-formed, no SETTINGS, an element missing or without a value, LOCATION's
                        // id: without its number
    kNumberUnreadable,  // a value StringToInt refused
    kNumberOutOfRange,  // a number outside what its element accepts
};

// What every exception the settings loaders throw carries beside its
// standard type and text: its kind and, for a number, whose it is.
struct SettingsError {
    SettingsErrorKind kind;
    const char* element;  // the numbers' kinds: the element; nullptr otherwise
};
template <typename Standard>
struct SettingsException : Standard, SettingsError {
    SettingsException(const Standard& error, SettingsError details) : Standard(error), SettingsError(details) {}
};

// Reads the settings file at path into settings, storing each field as soon
// as it is read, in the table's order. Throws std::runtime_error with a
// message for the player when the file is missing, not well-formed, or
// lacks a required element or value; a number that cannot be converted
// throws std::invalid_argument or std::out_of_range from StringToInt, of
// the same text, and a number outside its element's range std::out_of_range
// with a message that names the element and the range. Each is a
// SettingsException, which tells the kind and names the element of a
// number. The messages name Skyloom.xml, whatever path is given. Fields
// read before the failure keep their new values; the others are left as
// they were.
void LoadSettingsFrom(const char* path, WeatherSettingsRecord& settings);

// LOCATION's text as the loader reads it: a name, coordinates or a city id
// (WeatherPlace). Coordinates are LAT,LON, each an optional sign, digits and
// an optional '.' with digits, white space around either ignored; a
// latitude beyond 90 or a longitude beyond 180 either way is refused with
// std::out_of_range (kNumberOutOfRange). A city id is id: (in any case) and
// digits, white space around them ignored; anything else after id: is
// refused with std::runtime_error (kFileBroken). Each is a SettingsException
// whose message names LOCATION. Anything else is a name.
WeatherPlace PlaceOf(const std::string& location);

// LoadSettingsFrom on Skyloom.xml in the current directory, as the plug-in
// reads it.
void LoadSettings(WeatherSettingsRecord& settings);

// LoadSettings on the size bytes at text in place of the file's content,
// with the same results and errors (the errors still name Skyloom.xml).
// For the fuzzer and tests, which need not touch the disk.
void LoadSettingsFromMemory(const char* text, size_t size, WeatherSettingsRecord& settings);
