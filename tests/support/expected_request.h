// The request the plug-in must send for a place and a key, written out here
// once on purpose: the wire format, as a check independent of the plug-in's
// own code that builds it.
#pragma once

#include <string>

// The key the tests' settings give, and the service accepts.
inline constexpr char kTestApiKey[] = "0123456789abcdef0123456789abcdef";

// The request whose parameters ask for the place so: q=NAME, lat=LAT&lon=LON
// or id=NUMBER, and what the player added; over HTTPS unless plainHttp.
inline std::string ExpectedRequestAsking(const std::string& place, const std::string& key = kTestApiKey,
                                         bool plainHttp = false) {
    return std::string(plainHttp ? "http" : "https") + "://api.openweathermap.org/data/2.5/weather?" + place +
           "&mode=xml&APPID=" + key;
}

// The request for a place's name.
inline std::string ExpectedRequestUrl(const std::string& location = "London", const std::string& key = kTestApiKey) {
    return ExpectedRequestAsking("q=" + location, key);
}
