// One fetch of the current weather, on a thread of its own.
#include "weather/fetch_worker.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "common/join_strings.h"
#include "common/messages.h"
#include "common/weather_names.h"
#include "control/feed_notification.h"
#include "log/checkpoint.h"
#include "log/log.h"
#include "settings/settings.h"
#include "settings/string_to_int.h"
#include "weather/condition_codes.h"
#include "weather/http_download.h"

std::atomic<bool> UrlLogPending{true};

void ResetFetchWorker() { UrlLogPending.store(true); }

namespace {

constexpr char kEndpointPrefix[] = "http://api.openweathermap.org/data/2.5/weather?q=";

struct FreeDeleter {
    void operator()(char* block) const { std::free(block); }
};
using ReplyBuffer = std::unique_ptr<char, FreeDeleter>;

void Report(const std::string& message) {
    LogLine(message);
    ShowFeedNotification(message.c_str(), true);
}

// The service's refusals, recognised by their texts; the first marker found wins.
std::string ErrorReplyMessage(const char* reply) {
    if (std::strstr(reply, "Invalid API key")) return message::kInvalidKey;
    if (std::strstr(reply, "Error: Not found city")) return message::kCityNotFound;
    if (std::strstr(reply, "404")) return message::kError404;
    if (std::strstr(reply, "500 /proxy/data/2.5/")) return message::kError500;
    if (std::strstr(reply, "401")) return message::kTooManyRequests;
    return message::kNotWeather + std::string(reply);
}

// A reply that claims to be weather data but has no readable code is
// reported like a refusal, and the weather stays as it is.
void ReadWeatherReply(ReplyBuffer reply) {
    CHECKPOINT("255");
    tinyxml2::XMLDocument document;
    document.Parse(reply.get());
    CHECKPOINT("257");
    const char* number = nullptr;
    if (const tinyxml2::XMLElement* current = document.FirstChildElement("current"))
        if (const tinyxml2::XMLElement* weather = current->FirstChildElement("weather"))
            number = weather->Attribute("number");
    if (number == nullptr) {
        Report(message::kNoConditionCode + std::string(reply.get()));
        return;
    }
    int32_t code = 0;
    try {
        code = StringToInt(number, 10);
    } catch (const std::exception& error) {
        Report(message::kCodeNotNumber + std::string(number) + message::kCodeNotNumberReason + error.what() +
               message::kCodeNotNumberEnd);
        return;
    }
    CHECKPOINT("260");
    WeatherName name = MapConditionCode(code);
    LatestWeather.store(name, std::memory_order_release);
    CHECKPOINT("358");
    reply.reset();
    CHECKPOINT("360");
    if (WeatherSettings.logWhenGetSetWeather && name != kWeatherError)
        LogLine(message::kFetchedWeather + std::string(name));
}

void Fetch() {
    auto withLocation = JoinStrings(kEndpointPrefix, WeatherSettings.location);
    auto url = JoinStrings(withLocation.get(), WeatherSettings.apiQuerySuffix);
    CHECKPOINT("205");
    uint64_t length = 0;
    ReplyBuffer reply(HttpDownload(url.get(), &length));
    CHECKPOINT("208");
    // A failed download is not reported: the next scheduled fetch retries.
    if (!reply) return;
    if (WeatherSettings.logUrlAndResponse) {
        if (UrlLogPending.exchange(false)) LogLine(url.get());
        LogLine(reply.get());
    }
    if (std::strstr(reply.get(), "<current>") != nullptr)
        ReadWeatherReply(std::move(reply));
    else
        Report(ErrorReplyMessage(reply.get()));
}

}  // namespace

unsigned __stdcall FetchWorker(void*) {
    // Nothing may escape a worker thread: it would end the game.
    try {
        Fetch();
    } catch (const std::exception& error) {
        Report(message::kFetchFailed + std::string(error.what()));
    } catch (...) {
        Report(message::kFetchFailedUnknown);
    }
    return 0;
}
