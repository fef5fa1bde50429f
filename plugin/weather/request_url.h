// The weather service's request: the one place it is put together.
#pragma once

#include <memory>

struct WeatherPlace;
struct WeatherSettingsRecord;

// The request for place with key: the service's endpoint, over HTTPS or
// with plainHttp over HTTP, the place in its
// form (q=NAME; lat=LAT&lon=LON; id=NUMBER; then the parameters the player
// added), then the reply's format and the key. What the player wrote goes
// as written but for the bytes a URL's query cannot carry, which go as %XX:
// a place's name beyond ASCII as its UTF-8 bytes, a space, a '#'. The
// caller owns it.
std::unique_ptr<char[]> WeatherRequestUrl(const WeatherPlace& place, const char* key, bool plainHttp = false);

// The request for the settings' place, with their key and their scheme
// (PLAIN_HTTP), as a fetch sends it.
std::unique_ptr<char[]> WeatherRequestUrl(const WeatherSettingsRecord& settings);
