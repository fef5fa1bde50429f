// The request the plug-in must send for a place and a key, written out here
// once on purpose: the wire format, as a check independent of the plug-in's
// own code that builds it.
#pragma once

#include <string>

// The key the tests' settings give, and the service accepts.
inline constexpr char kTestApiKey[] = "0123456789abcdef0123456789abcdef";

inline std::string ExpectedRequestUrl(const std::string& location = "London", const std::string& key = kTestApiKey) {
    return "https://api.openweathermap.org/data/2.5/weather?q=" + location + "&mode=xml&APPID=" + key;
}
