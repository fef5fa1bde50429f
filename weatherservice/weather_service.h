// The weather service's side of the conversation: what a current-weather
// request asks, and the replies (status, content type, body) as the real
// service sends them. The loopback server carries them; the simulator, the
// tests and skyloom-weather-service all answer with these.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "loopback_server.h"

namespace weather_service {

// The current-weather endpoint's path.
inline constexpr char kWeatherPath[] = "/data/2.5/weather";

// What a current-weather request asks for, decoded; empty when absent.
struct WeatherQuery {
    std::string location;   // q
    std::string mode;       // mode
    std::string appId;      // APPID, whose name the service takes in any case
    std::string latitude;   // lat
    std::string longitude;  // lon
    std::string cityId;     // id
};
WeatherQuery QueryOf(const loopback::Request& request);

// The place a reply's <city> describes.
struct Place {
    std::string name;
    long id = 0;
    std::string longitude = "0";
    std::string latitude = "0";
    std::string country;
    int32_t utcOffset = 0;  // <timezone>, seconds
};

// The place of that name, before any comma: a known city's row (London,
// New York, Lviv...), or else one the service makes up, with an id of its
// own, at 0,0 and UTC.
Place PlaceNamed(const std::string& location);

// How the service looks up the place a query asks for: by coordinates
// (lat and lon) when it has either, else by city id (id), else by name (q).
struct PlaceLookup {
    std::optional<Place> place;  // none: `refusal` is the answer
    loopback::Reply refusal;
};
// By coordinates: the known city within 0.1 degree of them, or else a place
// with no name, at them, in the nautical time zone of the longitude; a
// coordinate that is no number or beyond the Earth's is refused as the
// real service refuses it (400, "wrong latitude"/"wrong longitude"). The
// reply gives the coordinates as asked. By city id: the known city of that
// id, or "city not found". By name: PlaceNamed, never refused here: which
// names it does not know is its caller's choice.
PlaceLookup LookUpPlace(const WeatherQuery& query);

// The place as LOCATION would ask for it: the name, LAT,LON or id:NUMBER.
std::string AskedPlace(const WeatherQuery& query);

// 200: the current weather in XML mode, for a condition code; its times
// (sunrise, sunset, last update) are of the day of now, the calendar's
// seconds (default: the real calendar's now). The place's offset from UTC
// (<timezone>, seconds) is utcOffset when given, else its own: a known
// city's, 0 for another.
loopback::Reply WeatherReply(int conditionCode, const std::string& city = "London",
                             std::optional<std::time_t> now = std::nullopt,
                             std::optional<int32_t> utcOffset = std::nullopt);
// 401: "Invalid API key. Please see ...", in JSON whatever the mode.
loopback::Reply InvalidKeyReply();
// 404: "city not found", in JSON whatever the mode.
loopback::Reply CityNotFoundReply();

// The body of WeatherReply.
std::string CurrentWeatherXml(int conditionCode, const std::string& city = "London",
                              std::optional<std::time_t> now = std::nullopt,
                              std::optional<int32_t> utcOffset = std::nullopt);
// The same for a place looked up (LookUpPlace).
std::string CurrentWeatherXml(int conditionCode, const Place& place, std::optional<std::time_t> now = std::nullopt);
loopback::Reply WeatherReply(int conditionCode, const Place& place, std::optional<std::time_t> now = std::nullopt);
// The service's description of a condition code ("light rain" for 500).
std::string ConditionDescription(int conditionCode);

}  // namespace weather_service
