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
    std::string location;  // q
    std::string mode;      // mode
    std::string appId;     // APPID, whose name the service takes in any case
};
WeatherQuery QueryOf(const loopback::Request& request);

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
// The service's description of a condition code ("light rain" for 500).
std::string ConditionDescription(int conditionCode);

}  // namespace weather_service
