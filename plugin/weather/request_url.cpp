// The weather service's request for a place.
#include "weather/request_url.h"

#include <cstring>

#include "common/join_strings.h"
#include "common/string_to_int.h"
#include "settings/settings.h"

namespace {
// HTTPS: the request carries the player's key and place.
constexpr char kEndpointPrefix[] = "https://api.openweathermap.org/data/2.5/weather?q=";
// The reply as XML, then the key.
constexpr char kKeyPrefix[] = "&mode=xml&APPID=";

// Whether a URL's query can carry the byte at text as it stands: printable
// ASCII but for the space, the delimiters a query may not hold and the
// characters a URL never holds, and a '%' only where it starts an escape.
// '&', '=' and ',' stay as written: a player may add parameters on purpose,
// and a comma separates the country code.
bool CarriedAsItStands(const char* text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte <= 0x20 || byte >= 0x7F) return false;
    if (byte == '%') return DigitValue(text[1], 16) >= 0 && DigitValue(text[2], 16) >= 0;
    return std::strchr("#\"<>\\^`{|}[]", byte) == nullptr;
}

// text with every byte the query cannot carry written as %XX (UTF-8 bytes
// one by one, as Skyloom.xml holds them).
std::unique_ptr<char[]> QueryEncoded(const char* text) {
    size_t length = 0;
    for (const char* c = text; *c != '\0'; ++c) length += CarriedAsItStands(c) ? 1 : 3;
    auto encoded = std::make_unique<char[]>(length + 1);
    char* out = encoded.get();
    for (const char* c = text; *c != '\0'; ++c) {
        if (CarriedAsItStands(c)) {
            *out++ = *c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*c);
        *out++ = '%';
        *out++ = "0123456789ABCDEF"[byte >> 4];
        *out++ = "0123456789ABCDEF"[byte & 0x0F];
    }
    *out = '\0';
    return encoded;
}

}  // namespace

std::unique_ptr<char[]> WeatherRequestUrl(const char* location, const char* key) {
    auto withLocation = JoinStrings(kEndpointPrefix, QueryEncoded(location).get());
    auto withFormat = JoinStrings(withLocation.get(), kKeyPrefix);
    return JoinStrings(withFormat.get(), QueryEncoded(key).get());
}

std::unique_ptr<char[]> WeatherRequestUrl() {
    return WeatherRequestUrl(WeatherSettings.location, WeatherSettings.apiKey);
}
