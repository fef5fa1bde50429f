// The weather service's request for the configured place.
#include "weather/request_url.h"

#include "common/join_strings.h"
#include "settings/settings.h"

namespace {
// Plain HTTP, as the service's version 2.5 API is reached.
constexpr char kEndpointPrefix[] = "http://api.openweathermap.org/data/2.5/weather?q=";
}  // namespace

std::unique_ptr<char[]> WeatherRequestUrl() {
    auto withLocation = JoinStrings(kEndpointPrefix, WeatherSettings.location);
    return JoinStrings(withLocation.get(), WeatherSettings.apiQuerySuffix);
}
