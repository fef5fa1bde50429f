// The weather service's request for a place.
#include "weather/request_url.h"

#include "common/join_strings.h"
#include "settings/settings.h"

namespace {
// Plain HTTP, as the service's version 2.5 API is reached.
constexpr char kEndpointPrefix[] = "http://api.openweathermap.org/data/2.5/weather?q=";
// The reply as XML, then the key.
constexpr char kKeyPrefix[] = "&mode=xml&APPID=";
}  // namespace

std::unique_ptr<char[]> WeatherRequestUrl(const char* location, const char* key) {
    auto withLocation = JoinStrings(kEndpointPrefix, location);
    auto withFormat = JoinStrings(withLocation.get(), kKeyPrefix);
    return JoinStrings(withFormat.get(), key);
}

std::unique_ptr<char[]> WeatherRequestUrl() {
    return WeatherRequestUrl(WeatherSettings.location, WeatherSettings.apiKey);
}
