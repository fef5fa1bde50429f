// One fetch of the current weather, on a thread of its own.
#include "weather/fetch_worker.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "common/messages.h"
#include "common/weather_names.h"
#include "control/feed_notification.h"
#include "log/checkpoint.h"
#include "log/log.h"
#include "settings/settings.h"
#include "weather/download_words.h"
#include "weather/fetched_weather.h"
#include "weather/http_download.h"
#include "weather/reply_decision.h"
#include "weather/request_url.h"

namespace {

// True until the first worker of this run logs the request URL.
std::atomic<bool> urlLogPending{true};
// Whether the download that ended last failed. Its one owner for all the
// workers, however they overlap: the first failure after a download that
// worked, or of the run, turns it on and writes the line; the rest of the
// run of failures finds it on and writes nothing.
std::atomic<bool> downloadsFailing{false};

struct FreeDeleter {
    void operator()(char* block) const { std::free(block); }
};
using ReplyBuffer = std::unique_ptr<char, FreeDeleter>;

void Report(const std::string& message) {
    LogLine(message);
    ShowFeedNotification(message.c_str(), true);
}

void Fetch(const FetchOrder& order, DownloadGuard* guard) {
    CHECKPOINT(record::kRequestBuilt);
    uint64_t length = 0;
    DownloadFailure failure;
    ReplyBuffer reply(HttpDownload(order.url.c_str(), &length, &failure, guard));
    CHECKPOINT(record::kDownloadEnded);
    // Logged once a run of failures, never posted: the next scheduled fetch
    // retries, and a player who finds the weather stuck finds why in the log.
    if (!reply) {
        if (!downloadsFailing.exchange(true)) LogLine(DownloadFailedLine(failure));
        return;
    }
    downloadsFailing.store(false);
    if (order.logUrlAndResponse) {
        if (urlLogPending.exchange(false)) LogLine(order.url);
        LogLine(reply.get());
    }
    // The records of a reading bracket the parse: about to parse, parsed,
    // then (below) the code read as a number. A refusal is not parsed.
    if (ReplyHoldsWeather(reply.get())) CHECKPOINT(record::kReplyAboutToBeParsed);
    const ReplyDecision decision = DecideReply(reply.get());
    if (decision.kind == ReplyDecision::Kind::kRefusal) {
        Report(decision.message);
        return;
    }
    CHECKPOINT(record::kReplyParsed);
    if (decision.kind == ReplyDecision::Kind::kUnreadable) {
        Report(decision.message);
        return;
    }
    CHECKPOINT(record::kConditionCodeRead);
    // The weather, the place's clock and what was measured go as one record.
    const FetchedWeather fetched = FetchedFrom(decision, order.followWindAndRain, order.snowOnGround);
    PublishFetched(fetched);
    CHECKPOINT(record::kWeatherStored);
    reply.reset();
    CHECKPOINT(record::kReplyReleased);
    if (order.logWhenGetSetWeather && fetched.weather != kWeatherError)
        LogLine(message::kFetchedWeather + std::string(fetched.weather));
}

}  // namespace

FetchOrder FetchOrderFor(const WeatherSettingsRecord& settings) {
    return {WeatherRequestUrl(settings).get(), settings.logUrlAndResponse, settings.logWhenGetSetWeather,
            settings.followWindAndRain, settings.snowOnGround};
}

bool UrlLogPending() { return urlLogPending.load(); }

void ResetFetchWorker() {
    ResetFetched();
    urlLogPending.store(true);
    downloadsFailing.store(false);
}

void FetchWorker(const FetchOrder& order, DownloadGuard* guard) {
    // Nothing may escape a worker thread: it would end the game.
    try {
        Fetch(order, guard);
    } catch (const std::exception& error) {
        Report(message::kFetchFailed + std::string(error.what()));
    } catch (...) {
        Report(message::kFetchFailedUnknown);
    }
}
