// The weather service's request for a place.
#include "weather/request_url.h"

#include <cstring>
#include <string>

#include "common/join_strings.h"
#include "common/string_to_int.h"
#include "settings/settings.h"

namespace {
// HTTPS, since the request carries the player's key and place; plain HTTP
// only for a player who asks for it (PLAIN_HTTP), on a network that cannot
// do HTTPS.
constexpr char kSecureScheme[] = "https://";
constexpr char kPlainScheme[] = "http://";
constexpr char kEndpoint[] = "api.openweathermap.org/data/2.5/weather?";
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

// The parameters that ask for the place, in its form. The numbers of the
// other forms are digits, signs and points, which a query carries as they
// stand; only what the player wrote around them is encoded.
std::string PlaceQuery(const WeatherPlace& place) {
    switch (place.form) {
        case WeatherPlace::Form::kCoordinates:
            return "lat=" + place.latitude + "&lon=" + place.longitude + QueryEncoded(place.tail.c_str()).get();
        case WeatherPlace::Form::kCityId:
            return "id=" + place.cityId + QueryEncoded(place.tail.c_str()).get();
        case WeatherPlace::Form::kName:
            break;
    }
    return std::string("q=") + QueryEncoded(place.written.c_str()).get();
}

}  // namespace

std::unique_ptr<char[]> WeatherRequestUrl(const WeatherPlace& place, const char* key, bool plainHttp) {
    auto endpoint = JoinStrings(plainHttp ? kPlainScheme : kSecureScheme, kEndpoint);
    auto withPlace = JoinStrings(endpoint.get(), PlaceQuery(place).c_str());
    auto withFormat = JoinStrings(withPlace.get(), kKeyPrefix);
    return JoinStrings(withFormat.get(), QueryEncoded(key).get());
}

std::unique_ptr<char[]> WeatherRequestUrl(const WeatherSettingsRecord& settings) {
    return WeatherRequestUrl(settings.location, settings.apiKey.c_str(), settings.plainHttp);
}
