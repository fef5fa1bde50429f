// The weather service's request: the one place it is put together.
#pragma once

#include <memory>

// The request for location with key: the service's endpoint, the location
// as written, then the reply's format and the key. The caller owns it.
std::unique_ptr<char[]> WeatherRequestUrl(const char* location, const char* key);

// The request for the configured place, with the configured key
// (WeatherSettings), as a fetch sends it.
std::unique_ptr<char[]> WeatherRequestUrl();
