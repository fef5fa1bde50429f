// The weather service's request: the one place it is put together.
#pragma once

#include <memory>

// The request for location with key: the service's endpoint, the location,
// then the reply's format and the key. Both are written as the player wrote
// them but for the bytes a URL's query cannot carry, which go as %XX: a
// place's name beyond ASCII as its UTF-8 bytes, a space, a '#'. The caller
// owns it.
std::unique_ptr<char[]> WeatherRequestUrl(const char* location, const char* key);

struct WeatherSettingsRecord;

// The request for the settings' place, with their key, as a fetch sends it.
std::unique_ptr<char[]> WeatherRequestUrl(const WeatherSettingsRecord& settings);
