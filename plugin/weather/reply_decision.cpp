// What a reply of the weather service means for the game.
#include "weather/reply_decision.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "common/messages.h"
#include "common/string_to_int.h"
#include "weather/condition_codes.h"

namespace {

// The service's refusals, recognised by their texts; the first marker found wins.
std::string RefusalMessage(const char* reply) {
    if (std::strstr(reply, "Invalid API key")) return message::kInvalidKey;
    if (std::strstr(reply, "Error: Not found city")) return message::kCityNotFound;
    if (std::strstr(reply, "404")) return message::kError404;
    if (std::strstr(reply, "500 /proxy/data/2.5/")) return message::kError500;
    if (std::strstr(reply, "401")) return message::kTooManyRequests;
    return message::kNotWeather + std::string(reply);
}

// The offset in <city><timezone>, or kUtcOffsetUnknown. Absent is unknown,
// never 0: 0 is London's offset, and a clock set to it would be hours off.
int32_t UtcOffset(const tinyxml2::XMLElement* city) {
    const tinyxml2::XMLElement* timezone = city != nullptr ? city->FirstChildElement("timezone") : nullptr;
    const char* text = timezone != nullptr ? timezone->GetText() : nullptr;
    if (text == nullptr) return kUtcOffsetUnknown;
    try {
        const int32_t seconds = StringToInt(text, 10);
        if (seconds < -kMostUtcOffsetSeconds || seconds > kMostUtcOffsetSeconds) return kUtcOffsetUnknown;
        return seconds;
    } catch (const std::exception&) {
        return kUtcOffsetUnknown;
    }
}

// The number an attribute holds, read as the reply writes it, whatever
// locale the game's process has set: white space around it, nothing else.
std::optional<double> NumberIn(const char* text) {
    if (text == nullptr) return std::nullopt;
    while (IsWhiteSpace(*text)) ++text;
    const char* end = text + std::strlen(text);
    while (end > text && IsWhiteSpace(end[-1])) --end;
    double value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

const char* AttributeOf(const tinyxml2::XMLElement* parent, const char* child, const char* name) {
    const tinyxml2::XMLElement* element = parent != nullptr ? parent->FirstChildElement(child) : nullptr;
    return element != nullptr ? element->Attribute(name) : nullptr;
}

bool Is(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

// The service gives m/s, or miles an hour to a request with units=imperial.
float WindSpeed(const tinyxml2::XMLElement* wind) {
    const std::optional<double> speed = NumberIn(AttributeOf(wind, "speed", "value"));
    if (!speed || *speed < 0) return kNotMeasured;
    const char* unit = AttributeOf(wind, "speed", "unit");
    double metresPerSecond = 0;
    if (unit == nullptr || Is(unit, "m/s"))
        metresPerSecond = *speed;
    else if (Is(unit, "mph"))
        metresPerSecond = *speed * 0.44704;
    else
        return kNotMeasured;
    return static_cast<float>(std::min(metresPerSecond, static_cast<double>(kMostWindSpeed)));
}

// Empty when calm: the game's direction is then left as it is.
float WindFromDegrees(const tinyxml2::XMLElement* wind) {
    const std::optional<double> degrees = NumberIn(AttributeOf(wind, "direction", "value"));
    if (!degrees || *degrees < 0 || *degrees > 360) return kNotMeasured;
    return static_cast<float>(*degrees);
}

float RainLevel(const tinyxml2::XMLElement* current, WeatherName weather) {
    if (weather != kWeatherRain && weather != kWeatherThunder) return kWeathersOwnRain;
    if (!Is(AttributeOf(current, "precipitation", "mode"), "rain")) return kWeathersOwnRain;
    if (!Is(AttributeOf(current, "precipitation", "unit"), "1h")) return kWeathersOwnRain;
    const char* millimetres = AttributeOf(current, "precipitation", "value");
    return millimetres != nullptr ? RainLevelOf(millimetres) : kWeathersOwnRain;
}

// What <city> says of the place found besides its time zone, each left
// empty where it says nothing.
void ReadFoundPlace(const tinyxml2::XMLElement* city, ReplyDecision& decision) {
    if (city == nullptr) return;
    if (const char* name = city->Attribute("name")) decision.place = name;
    const tinyxml2::XMLElement* country = city->FirstChildElement("country");
    if (const char* code = country != nullptr ? country->GetText() : nullptr) decision.country = code;
    if (const tinyxml2::XMLElement* coord = city->FirstChildElement("coord")) {
        if (const char* lat = coord->Attribute("lat")) decision.latitude = lat;
        if (const char* lon = coord->Attribute("lon")) decision.longitude = lon;
    }
}

}  // namespace

float RainLevelOf(const char* millimetres) {
    const char* c = millimetres;
    while (IsWhiteSpace(*c)) ++c;
    // Whole millimetres (saturated far above the last edge), then tenths with
    // the fraction's further digits cut off: every edge has one decimal, so
    // the amount reaches an edge exactly when its tenths do.
    uint64_t whole = 0;
    bool digits = false;
    for (; *c >= '0' && *c <= '9'; ++c, digits = true) whole = std::min<uint64_t>(whole * 10 + (*c - '0'), 1000000);
    uint64_t tenths = whole * 10;
    if (*c == '.') {
        ++c;
        if (*c >= '0' && *c <= '9') tenths += static_cast<uint64_t>(*c - '0');
        for (; *c >= '0' && *c <= '9'; ++c) digits = true;
    }
    while (IsWhiteSpace(*c)) ++c;
    if (!digits || *c != '\0') return kWeathersOwnRain;
    if (tenths < 25) return 0.2f;
    if (tenths < 76) return 0.35f;
    if (tenths < 500) return 0.5f;
    return 1.0f;
}

bool ReplyHoldsWeather(const char* reply) { return std::strstr(reply, "<current>") != nullptr; }

ReplyDecision DecideReply(const char* reply) {
    ReplyDecision decision;
    if (!ReplyHoldsWeather(reply)) {
        decision.message = RefusalMessage(reply);
        return decision;
    }
    // A reply that claims to be weather data but has no readable code is
    // reported like a refusal, and the weather stays as it is.
    decision.kind = ReplyDecision::Kind::kUnreadable;
    tinyxml2::XMLDocument document;
    document.Parse(reply);
    const tinyxml2::XMLElement* current = document.FirstChildElement("current");
    const tinyxml2::XMLElement* weather = nullptr;
    const tinyxml2::XMLElement* city = nullptr;
    if (current != nullptr) {
        weather = current->FirstChildElement("weather");
        city = current->FirstChildElement("city");
    }
    const char* number = weather != nullptr ? weather->Attribute("number") : nullptr;
    if (number == nullptr) {
        decision.message = message::kNoConditionCode + std::string(reply);
        return decision;
    }
    try {
        decision.code = StringToInt(number, 10);
    } catch (const std::exception& error) {
        decision.message = message::kCodeNotNumber + std::string(number) + message::kCodeNotNumberReason +
                           error.what() + message::kCodeNotNumberEnd;
        return decision;
    }
    decision.kind = ReplyDecision::Kind::kWeather;
    decision.weather = MapConditionCode(decision.code);
    if (const char* description = weather->Attribute("value")) decision.description = description;
    ReadFoundPlace(city, decision);
    decision.utcOffset = UtcOffset(city);
    // What cannot be read is left as it is in the game; the weather applies all the same.
    const tinyxml2::XMLElement* wind = current->FirstChildElement("wind");
    decision.measured.windSpeed = WindSpeed(wind);
    decision.measured.windFromDegrees = WindFromDegrees(wind);
    decision.measured.rainLevel = RainLevel(current, decision.weather);
    return decision;
}
