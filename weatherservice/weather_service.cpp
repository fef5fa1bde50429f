// The weather service's replies, as the real service sends them.
#include "weather_service.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace weather_service {

namespace {

// One row of kConditions, pairing a condition code with the text ConditionDescription finds for it
// by a linear scan.
struct Condition {
    int code;
    const char* description;
};

// The service's own texts for its condition codes.
constexpr Condition kConditions[] = {
    {200, "thunderstorm with light rain"},
    {201, "thunderstorm with rain"},
    {202, "thunderstorm with heavy rain"},
    {210, "light thunderstorm"},
    {211, "thunderstorm"},
    {212, "heavy thunderstorm"},
    {221, "ragged thunderstorm"},
    {230, "thunderstorm with light drizzle"},
    {231, "thunderstorm with drizzle"},
    {232, "thunderstorm with heavy drizzle"},
    {300, "light intensity drizzle"},
    {301, "drizzle"},
    {302, "heavy intensity drizzle"},
    {310, "light intensity drizzle rain"},
    {311, "drizzle rain"},
    {312, "heavy intensity drizzle rain"},
    {313, "shower rain and drizzle"},
    {314, "heavy shower rain and drizzle"},
    {321, "shower drizzle"},
    {500, "light rain"},
    {501, "moderate rain"},
    {502, "heavy intensity rain"},
    {503, "very heavy rain"},
    {504, "extreme rain"},
    {511, "freezing rain"},
    {520, "light intensity shower rain"},
    {521, "shower rain"},
    {522, "heavy intensity shower rain"},
    {531, "ragged shower rain"},
    {600, "light snow"},
    {601, "snow"},
    {602, "heavy snow"},
    {611, "sleet"},
    {612, "light shower sleet"},
    {613, "shower sleet"},
    {615, "light rain and snow"},
    {616, "rain and snow"},
    {620, "light shower snow"},
    {621, "shower snow"},
    {622, "heavy shower snow"},
    {701, "mist"},
    {711, "smoke"},
    {721, "haze"},
    {731, "sand/dust whirls"},
    {741, "fog"},
    {751, "sand"},
    {761, "dust"},
    {762, "volcanic ash"},
    {771, "squalls"},
    {781, "tornado"},
    {800, "clear sky"},
    {801, "few clouds"},
    {802, "scattered clouds"},
    {803, "broken clouds"},
    {804, "overcast clouds"},
};

// A known city's row. Longitude and latitude stay as text so a reply repeats them exactly, and
// timezone is seconds east of UTC, e.g. Kathmandu's 20700 is 5.75 hours.
struct City {
    const char* name;
    long id;
    const char* lon;
    const char* lat;
    const char* country;
    int timezone;
};

// Matched by exact name in PlaceNamed, by id as text and by closeness within 0.1 degree in
// LookUpPlace; at equal distance the earlier row wins.
constexpr City kCities[] = {
    {"London", 2643743, "-0.1257", "51.5085", "GB", 0},
    {"Los Angeles", 5368361, "-118.2437", "34.0522", "US", -28800},
    {"New York", 5128581, "-74.006", "40.7143", "US", -18000},
    {"Tokyo", 1850147, "139.6917", "35.6895", "JP", 32400},
    {"Kathmandu", 1283240, "85.3206", "27.7017", "NP", 20700},
    {"Lviv", 702550, "24.0232", "49.8383", "UA", 7200},
};

// What the service measured with a condition: the wind's speed in m/s and
// the bearing it comes from ("" when calm), and the last hour's rain or
// snow in millimetres (none for a dry one). Each rain code its own amount,
// so that every strength of rain shows; a blizzard blows beyond what the
// game takes.
struct Measured {
    // Copied straight into <speed value>; an empty from leaves <direction value=""> for a calm.
    const char* speed;
    const char* from;
    // Null leaves the reply with <precipitation mode="no"/>.
    const char* millimetres;
};

// Exact codes are checked first, then the hundreds group, then a default. For example, 520 misses
// the first switch and falls to group 5, giving 5.7 m/s from 210 and 1.6 mm; 804 reaches the
// default.
Measured MeasuredWith(int conditionCode) {
    switch (conditionCode) {
        case 800:
            return {"0.5", "", nullptr};
        case 801:
        case 802:
        case 803:
            return {"3.1", "200", nullptr};
        case 500:
            return {"5.7", "210", "0.51"};
        case 501:
            return {"6.2", "220", "3.37"};
        case 502:
            return {"7.5", "230", "9.8"};
        case 503:
            return {"8.1", "230", "24.5"};
        case 504:
            return {"11.4", "240", "61.2"};
        case 211:
            return {"9.8", "260", "8.2"};
        case 600:
            return {"3.6", "20", "0.3"};
        case 601:
            return {"5.1", "30", "1.2"};
        case 602:
            return {"14.2", "350", "4.5"};
    }
    // Integer division puts 313 in group 3; a negative code such as -250 gives -2, matches no
    // group and gets the default.
    switch (conditionCode / 100) {
        case 2:
            return {"8.5", "250", "3.1"};
        case 3:
            return {"2.4", "180", "0.4"};
        case 5:
            return {"5.7", "210", "1.6"};
        case 6:
            return {"3.6", "20", "0.6"};
        case 7:
            return {"1.2", "90", nullptr};
    }
    // Codes in groups 0, 1, 4, 8 and above, and negative codes, end here with a breeze and no
    // precipitation.
    return {"4.63", "240", nullptr};
}

// Replaces the five characters special in XML, so "A&B" becomes "A&amp;B" inside an attribute;
// every other byte, including UTF-8, is copied unchanged.
std::string EscapeXml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Formats in UTC with no zone suffix; gmtime_r fills a local tm, so concurrent requests do not
// share it. The 19 characters fit the 32-byte buffer.
std::string UtcStamp(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

}  // namespace

// A code outside the table, such as 805, yields "unknown weather", which then appears in <weather
// value>.
std::string ConditionDescription(int conditionCode) {
    for (const auto& condition : kConditions)
        if (condition.code == conditionCode) return condition.description;
    return "unknown weather";
}

// Takes coordinates, id and country from PlaceNamed, but keeps the full text as the name, so
// "London,GB" is shown whole. utcOffset, when given, replaces the row's own offset.
std::string CurrentWeatherXml(int conditionCode, const std::string& city, std::optional<std::time_t> when,
                              std::optional<int32_t> utcOffset) {
    Place place = PlaceNamed(city);
    place.name = city;
    if (utcOffset) place.utcOffset = *utcOffset;
    return CurrentWeatherXml(conditionCode, place, when);
}

// Builds the body in a fixed order: city block, measured numbers, precipitation, weather and last
// update. Icon 04d and 90% overcast hold unless a later check changes them.
std::string CurrentWeatherXml(int conditionCode, const Place& place, std::optional<std::time_t> when) {
    int group = conditionCode / 100;
    const char* icon = "04d";
    int clouds = 90;
    std::string cloudName = "overcast clouds";
    const Measured measured = MeasuredWith(conditionCode);
    std::string precipitation = R"(<precipitation mode="no"/>)";
    if (group == 2) icon = "11d";
    // Later checks override earlier ones. Shower rain (520–531) shares 09d with drizzle, other
    // rain below 520 gets 10d, and freezing rain 511 gets 13d.
    if (group == 3 || (conditionCode >= 520 && conditionCode < 600)) icon = "09d";
    if (group == 5 && conditionCode < 520) icon = conditionCode == 511 ? "13d" : "10d";
    if (group == 6) icon = "13d";
    if (group == 7) icon = "50d";
    // Needs both an amount and a wet group. Group 6 is reported as snow and the others as rain,
    // e.g. 501 gives value="3.37" mode="rain" unit="1h".
    if (measured.millimetres != nullptr && (group == 2 || group == 3 || group == 5 || group == 6))
        precipitation = std::string("<precipitation value=\"") + measured.millimetres + "\" mode=\"" +
                        (group == 6 ? "snow" : "rain") + "\" unit=\"1h\"/>";
    // Indexes parallel arrays by code minus 800, so 802 gives icon 03d with 40% cloud named
    // "scattered clouds", and 804 gives 04d with 100%.
    if (conditionCode >= 800 && conditionCode <= 804) {
        static const char* const icons[] = {"01d", "02d", "03d", "04d", "04d"};
        static const int cover[] = {0, 20, 40, 75, 100};
        icon = icons[conditionCode - 800];
        clouds = cover[conditionCode - 800];
        cloudName = ConditionDescription(conditionCode);
    }
    // Snow codes read 271.4 K and others 288.6 K. Min, max and feels_like are fixed offsets from
    // it in the snprintf below, and only group 7 cuts visibility to 1500 m.
    double kelvin = group == 6 ? 271.4 : 288.6;
    int visibility = group == 7 ? 1500 : 10000;

    const std::time_t now = when ? *when : std::time(nullptr);
    // Start of the UTC day of now. Sunrise and sunset are 06:00 and 18:00 local, so the offset is
    // subtracted: for Tokyo, 32400 gives midnight-10800, i.e. 21:00 UTC the day before.
    std::time_t midnight = now - now % 86400;
    // The fixed text plus short values stays well within 512 bytes; %% prints the percent sign of
    // the humidity unit.
    char numbers[512];
    std::snprintf(numbers, sizeof numbers,
                  R"(<temperature value="%.2f" min="%.2f" max="%.2f" unit="kelvin"/>)"
                  R"(<feels_like value="%.2f" unit="kelvin"/>)"
                  R"(<humidity value="81" unit="%%"/>)"
                  R"(<pressure value="1012" unit="hPa"/>)"
                  R"(<wind><speed value="%s" unit="m/s"/><gusts/><direction value="%s"/></wind>)"
                  R"(<clouds value="%d" name="%s"/>)"
                  R"(<visibility value="%d"/>)",
                  kelvin, kelvin - 1.5, kelvin + 1.3, kelvin - 2.1, measured.speed, measured.from, clouds,
                  cloudName.c_str(), visibility);

    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    xml += "\n<current>";
    // The id goes through to_string, while every text field is escaped, since a made-up name comes
    // from the request.
    xml += "<city id=\"" + std::to_string(place.id) + "\" name=\"" + EscapeXml(place.name) + "\">";
    xml += "<coord lon=\"" + EscapeXml(place.longitude) + "\" lat=\"" + EscapeXml(place.latitude) + "\"/>";
    xml += "<country>" + EscapeXml(place.country) + "</country>";
    xml += "<timezone>" + std::to_string(place.utcOffset) + "</timezone>";
    xml += "<sun rise=\"" + UtcStamp(midnight + 6 * 3600 - place.utcOffset) + "\" set=\"" +
           UtcStamp(midnight + 18 * 3600 - place.utcOffset) + "\"/>";
    xml += "</city>";
    xml += numbers;
    xml += precipitation;
    xml += "<weather number=\"" + std::to_string(conditionCode) + "\" value=\"" +
           EscapeXml(ConditionDescription(conditionCode)) + "\" icon=\"" + icon + "\"/>";
    xml += "<lastupdate value=\"" + UtcStamp(now) + "\"/>";
    xml += "</current>";
    return xml;
}

namespace {

// The service answers its refusals in JSON even when asked for XML.
constexpr char kJson[] = "application/json; charset=utf-8";

}  // namespace

// The braces fill WeatherQuery's fields in declaration order, so the two must stay aligned. APPID
// is the only parameter read with the extra true argument.
WeatherQuery QueryOf(const loopback::Request& request) {
    return {loopback::QueryParameter(request, "q"), loopback::QueryParameter(request, "mode"),
            // "appid" in the service's own examples.
            loopback::QueryParameter(request, "APPID", true), loopback::QueryParameter(request, "lat"),
            loopback::QueryParameter(request, "lon"), loopback::QueryParameter(request, "id")};
}

// Only the part before the first comma is compared, case-sensitively, so "New York,US" matches and
// "london" does not.
Place PlaceNamed(const std::string& location) {
    const std::string city = location.substr(0, location.find(','));
    for (const auto& known : kCities)
        if (city == known.name) return {known.name, known.id, known.lon, known.lat, known.country, known.timezone};
    // A city the table does not know still gets an id of its own.
    unsigned long hash = 2166136261u;
    // The modulo keeps the hash within 32 bits even where unsigned long is wider, so a name always
    // maps to the same id.
    for (unsigned char c : city) hash = (hash ^ c) * 16777619u % 4294967296u;
    Place place;
    place.name = city;
    // Ids fall between 1000000 and 9999999. The place keeps Place's defaults: coordinates "0","0",
    // no country and offset 0.
    place.id = static_cast<long>(1000000 + hash % 9000000);
    return place;
}

namespace {

// why is pasted into the JSON unescaped; the callers here pass only fixed texts.
loopback::Reply BadRequest(const char* why) {
    return {400, std::string(R"({"cod":"400","message":")") + why + R"("})", kJson};
}

// A coordinate as the service reads it: a number, whole, within limit
// degrees either way.
std::optional<double> Degrees(const std::string& text, double limit) {
    // Both coordinates must be given, so lat alone is refused as "wrong longitude".
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double degrees = std::strtod(text.c_str(), &end);
    // strtod must consume the whole text, so "51.5x" fails; "nan" and "inf" fail isfinite. The
    // limit is inclusive: 90 passes, 90.01 does not.
    if (*end != '\0' || !std::isfinite(degrees) || std::fabs(degrees) > limit) return std::nullopt;
    return degrees;
}

}  // namespace

PlaceLookup LookUpPlace(const WeatherQuery& query) {
    if (!query.latitude.empty() || !query.longitude.empty()) {
        // Latitude is checked first, so when both are bad the reply is "wrong latitude".
        const std::optional<double> latitude = Degrees(query.latitude, 90);
        if (!latitude) return {std::nullopt, BadRequest("wrong latitude")};
        const std::optional<double> longitude = Degrees(query.longitude, 180);
        if (!longitude) return {std::nullopt, BadRequest("wrong longitude")};
        Place place;
        for (const auto& known : kCities) {
            if (std::fabs(std::strtod(known.lat, nullptr) - *latitude) <= 0.1 &&
                std::fabs(std::strtod(known.lon, nullptr) - *longitude) <= 0.1) {
                // A matched city keeps its name, id, country and offset, but its stored
                // coordinates are dropped for the ones asked.
                place = {known.name, known.id, "", "", known.country, known.timezone};
                break;
            }
        }
        // Far from any place it knows: no name, and the sea's time zone.
        if (place.name.empty()) place.utcOffset = static_cast<int32_t>(std::lround(*longitude / 15)) * 3600;
        // Echoed as asked, so "51.50" stays "51.50" rather than London's "51.5085".
        place.latitude = query.latitude;
        place.longitude = query.longitude;
        return {place, {}};
    }
    if (!query.cityId.empty()) {
        for (const auto& known : kCities)
            if (query.cityId == std::to_string(known.id))
                return {Place{known.name, known.id, known.lon, known.lat, known.country, known.timezone}, {}};
        return {std::nullopt, CityNotFoundReply()};
    }
    // Never refused here, even for an empty q, which yields a made-up place with an empty name.
    return {PlaceNamed(query.location), {}};
}

// Uses the same precedence as LookUpPlace, so the log names the path the lookup took.
std::string AskedPlace(const WeatherQuery& query) {
    if (!query.latitude.empty() || !query.longitude.empty()) return query.latitude + "," + query.longitude;
    if (!query.cityId.empty()) return "id:" + query.cityId;
    return query.location;
}

// Same 200 and XML content type as the Place overload below; only how the place is built differs.
loopback::Reply WeatherReply(int conditionCode, const std::string& city, std::optional<std::time_t> now,
                             std::optional<int32_t> utcOffset) {
    return {200, CurrentWeatherXml(conditionCode, city, now, utcOffset), "application/xml; charset=utf-8"};
}

loopback::Reply WeatherReply(int conditionCode, const Place& place, std::optional<std::time_t> now) {
    return {200, CurrentWeatherXml(conditionCode, place, now), "application/xml; charset=utf-8"};
}

loopback::Reply InvalidKeyReply() {
    // Unlike the 400 and 404 bodies, cod here is a number, not a string; the body is JSON whatever
    // the mode.
    return {
        401,
        R"({"cod":401, "message": "Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."})",
        kJson};
}

loopback::Reply CityNotFoundReply() { return {404, R"({"cod":"404","message":"city not found"})", kJson}; }

}  // namespace weather_service
