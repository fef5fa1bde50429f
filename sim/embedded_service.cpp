// The embedded weather service's answers.
#include "embedded_service.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "test_ca.h"
#include "wininet_control.h"

namespace sim {
namespace {

// Clear sky to blizzard, every game type: EXTRASUNNY, CLOUDS, OVERCAST;
// RAIN light, moderate, THUNDER, RAIN extreme (each rain level in turn);
// SNOWLIGHT, SNOW, BLIZZARD (snow within twenty minutes); FOGGY, SMOG.
constexpr int kCycle[] = {800, 801, 804, 500, 501, 211, 504, 600, 601, 602, 741, 721};
static_assert(std::size(kCycle) == kConditionCycleLength);

std::string CityOf(const std::string& location) { return location.substr(0, location.find(',')); }

std::string Folded(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A letter of any alphabet: an ASCII one, or a byte of a UTF-8 character
// beyond ASCII (Zürich, Αθήνα, 東京).
bool IsLetterByte(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

// A place asked for by name; the service looks coordinates and city ids up
// in its own table (weather_service::LookUpPlace).
bool IsUnknown(const std::string& location, const std::vector<std::string>& unknown) {
    if (std::none_of(location.begin(), location.end(), IsLetterByte)) return true;
    std::string city = Folded(CityOf(location));
    return std::any_of(unknown.begin(), unknown.end(),
                       [&](const std::string& name) { return Folded(CityOf(name)) == city; });
}

bool IsWellFormedKey(const std::string& key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c); });
}

loopback::Reply Refuse(loopback::Reply reply, const char* why, ServiceAnswer* answer) {
    answer->status = reply.status;
    answer->refusal = why;
    return reply;
}

}  // namespace

int ConditionCodeAt(uint64_t gameMs) { return kCycle[(gameMs / kConditionPeriodMs) % kConditionCycleLength]; }

loopback::Reply AnswerRequest(const loopback::Request& request, uint64_t gameMs, int64_t calendar,
                              const ServicePlaces& places, ServiceAnswer* answer) {
    using weather_service::kWeatherPath;
    const weather_service::WeatherQuery query = weather_service::QueryOf(request);
    answer->location = weather_service::AskedPlace(query);
    if (request.path != kWeatherPath)
        return Refuse({404, "404 page not found: skyloom-sim's weather service answers " + std::string(kWeatherPath)},
                      "no such page", answer);
    // The real service looks at the key before anything else.
    if (!IsWellFormedKey(query.appId)) return Refuse(weather_service::InvalidKeyReply(), "invalid API key", answer);
    weather_service::PlaceLookup found = weather_service::LookUpPlace(query);
    if (!found.place)
        return Refuse(found.refusal, found.refusal.status == 404 ? "city not found" : "wrong coordinates", answer);
    const bool byName = query.latitude.empty() && query.longitude.empty() && query.cityId.empty();
    if (byName && IsUnknown(query.location, places.unknown))
        return Refuse(weather_service::CityNotFoundReply(), "city not found", answer);
    // The real service would answer in JSON; the plug-in never asks for it.
    if (query.mode != "xml")
        return Refuse({400, "skyloom-sim's weather service answers mode=xml only"}, "not XML mode", answer);
    int code = ConditionCodeAt(gameMs);
    answer->status = 200;
    answer->conditionCode = code;
    answer->description = weather_service::ConditionDescription(code);
    if (places.utcOffset) found.place->utcOffset = *places.utcOffset;
    return weather_service::WeatherReply(code, *found.place, static_cast<std::time_t>(calendar));
}

EmbeddedService::EmbeddedService(const GameClock& clock, ServicePlaces places)
    : clock_(clock), places_(std::move(places)) {
    server_ = std::make_unique<loopback::Server>([this](const loopback::Request& request) {
        ServiceAnswer answer;
        answer.secure = request.secure;
        loopback::Reply reply = AnswerRequest(request, clock_.Now(), clock_.Calendar(), places_, &answer);
        std::lock_guard<std::mutex> lock(answersMutex_);
        answers_.push_back(std::move(answer));
        return reply;
    });
    // The plug-in's requests are HTTPS: the WinInet stand-in trusts this
    // service's test CA, as a player's system trusts the real service's.
    SkyloomWinInetTrustTestCa(loopback::TestCaPem().c_str());
}

EmbeddedService::~EmbeddedService() { server_.reset(); }

std::string EmbeddedService::ProxyUrl() const { return server_->ProxyUrl(); }

std::vector<ServiceAnswer> EmbeddedService::TakeAnswers() {
    std::lock_guard<std::mutex> lock(answersMutex_);
    std::vector<ServiceAnswer> taken;
    taken.swap(answers_);
    return taken;
}

std::unique_ptr<RunningService> StartEmbeddedService(const GameClock& clock, ServicePlaces places) {
    return std::make_unique<EmbeddedService>(clock, std::move(places));
}

}  // namespace sim
