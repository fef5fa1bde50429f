// What a reply of the weather service means for the game.
#include "weather/reply_decision.h"

#include <tinyxml2.h>

#include <cstring>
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
    const tinyxml2::XMLElement* weather = nullptr;
    const tinyxml2::XMLElement* city = nullptr;
    if (const tinyxml2::XMLElement* current = document.FirstChildElement("current")) {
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
    return decision;
}
