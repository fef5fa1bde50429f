// The weather service's request for the configured place.
#pragma once

#include <memory>

// The request URL from WeatherSettings: the service's endpoint, the location
// as written, then the API query suffix. The caller owns it.
std::unique_ptr<char[]> WeatherRequestUrl();
