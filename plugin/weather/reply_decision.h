// What a reply of the weather service means for the game, decided from its
// text alone: the fetch worker acts on it, and skyloom-check prints it.
#pragma once

#include <cstdint>
#include <string>

#include "common/weather_names.h"

inline constexpr int32_t kUtcOffsetUnknown = INT32_MIN;
// The widest offsets taken for a place's; the places on Earth lie within
// -12 and +14 hours.
inline constexpr int32_t kMostUtcOffsetSeconds = 18 * 3600;

// A part of the wind that a reply does not give, or gives in a form Skyloom
// cannot use: the game's wind is left as it is.
inline constexpr float kNotMeasured = -1.0f;
// The rain level that gives the game's weather back its own rain.
inline constexpr float kWeathersOwnRain = -1.0f;
// The strongest wind the game takes, in metres per second.
inline constexpr float kMostWindSpeed = 12.0f;

// What a weather reply measured, as the game takes it.
struct Measured {
    // <wind><speed value unit>: m/s ("m/s" or no unit) or miles an hour
    // ("mph"), in m/s, above kMostWindSpeed taken as it.
    float windSpeed = kNotMeasured;
    // <wind><direction value>: degrees from 0 to 360, where the wind comes
    // from; empty when calm.
    float windFromDegrees = kNotMeasured;
    // The last hour's rain (<precipitation value mode="rain" unit="1h">) as
    // a rain level, for RAIN and THUNDER alone; kWeathersOwnRain otherwise.
    float rainLevel = kWeathersOwnRain;

    friend bool operator==(const Measured&, const Measured&) = default;
};

// The rain level for the millimetres of rain in the last hour, written as
// the reply writes them: below 2.5 0.2, below 7.6 0.35, below 50 0.5, else
// 1.0; compared as written, never through a binary fraction.
// kWeathersOwnRain for a text that is no plain decimal number of 0 or more.
float RainLevelOf(const char* millimetres);

struct ReplyDecision {
    enum class Kind {
        // The reply holds "<current>" and a condition code: weather is what
        // it maps to, kWeatherError for a code outside the table.
        kWeather,
        // No "<current>": one of the service's refusals, or something else
        // altogether; message is what the log and the feed get.
        kRefusal,
        // "<current>" without a usable condition code; message as for a refusal.
        kUnreadable,
    };
    Kind kind = Kind::kRefusal;
    WeatherName weather = kWeatherError;
    int32_t code = 0;
    // The service's own words for the weather ("light rain"), if it gave any.
    std::string description;
    // kWeather: the place's name as the service gave it, if it did.
    std::string place;
    // kWeather: the place's country code and coordinates as the service
    // gave them, if it did (skyloom-check shows them).
    std::string country;
    std::string latitude;
    std::string longitude;
    // kWeather: the place's offset from UTC in seconds, from <timezone>;
    // kUtcOffsetUnknown when the reply has none (older replies) or one that
    // is no offset a place has.
    int32_t utcOffset = kUtcOffsetUnknown;
    // kWeather: what the reply measured; a part it lacks is left as it is.
    Measured measured;
    std::string message;
};

// Whether the reply claims to be weather data ("<current>"), which
// DecideReply then parses; any other reply it takes for a refusal unparsed.
bool ReplyHoldsWeather(const char* reply);

// Decides what the NUL-terminated reply means. No I/O: it logs, posts and
// stores nothing. Throws only what the standard library throws (bad_alloc).
ReplyDecision DecideReply(const char* reply);
