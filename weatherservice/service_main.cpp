// skyloom-weather-service: the local weather service as a program of its own,
// for Windows programs under Wine to reach through http_proxy. Serves until
// stopped with SIGINT or SIGTERM.
//
//   skyloom-weather-service [--code N | --refuse WHY] [--utc-offset S] [--misbehave HOW] [--port-file F]
//
// --code answers with the weather for that condition code at the place
// asked for, as the service finds it (weather_service::LookUpPlace), at S
// seconds from UTC with --utc-offset (the place's own without); --refuse answers
// with one of the service's refusals (WHY is one of the names in kRefusals);
// --misbehave sends the reply (or other bytes) the way a hostile network
// does (HOW is one of the names in kMisbehaviours).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "weather_service.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void Stop(int) { stopRequested = 1; }

using loopback::Reply;

struct Refusal {
    const char* name;
    Reply (*reply)();
};

constexpr Refusal kRefusals[] = {
    {"city-not-found", weather_service::CityNotFoundReply},
    {"invalid-key", weather_service::InvalidKeyReply},
};

struct Misbehaviour {
    const char* name;
    void (*apply)(Reply& reply);
};

constexpr Misbehaviour kMisbehaviours[] = {
    // Accepts, reads the request, never answers.
    {"silent",
     [](Reply& reply) {
         reply.sendOnly = 0;
         reply.end = Reply::End::kHold;
     }},
    // Announces more than it sends, then closes.
    {"cut-short", [](Reply& reply) { reply.cutShort = true; }},
    // No status line at all.
    {"garbage", [](Reply& reply) { reply.raw = "SKYLOOM GARBAGE\r\nsecond line\r\n\r\nthird part"; }},
    // Answers 125 s after the request: past the two minutes a fetch is given.
    {"late", [](Reply& reply) { reply.delayMs = 125000; }},
    // A redirect that is not to be followed, with a body of its own.
    {"redirect-file",
     [](Reply& reply) {
         reply.location = "file:///C:/windows/win.ini";
         reply.body = "moved to a file";
     }},
};

int Usage() {
    std::fprintf(stderr,
                 "usage: skyloom-weather-service [--code N | --refuse WHY] [--utc-offset S] [--misbehave HOW] "
                 "[--port-file F]\nWHY:");
    for (const auto& refusal : kRefusals) std::fprintf(stderr, " %s", refusal.name);
    std::fprintf(stderr, "\nHOW:");
    for (const auto& misbehaviour : kMisbehaviours) std::fprintf(stderr, " %s", misbehaviour.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int code = 800;
    std::optional<int32_t> utcOffset;
    const Refusal* refusal = nullptr;
    std::string portFile;
    const Misbehaviour* misbehaviour = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (option == "--code") {
            code = std::atoi(value.c_str());
        } else if (option == "--utc-offset") {
            utcOffset = std::atoi(value.c_str());
        } else if (option == "--refuse") {
            for (const auto& known : kRefusals)
                if (value == known.name) refusal = &known;
            if (refusal == nullptr) return Usage();
        } else if (option == "--misbehave") {
            for (const auto& known : kMisbehaviours)
                if (value == known.name) misbehaviour = &known;
            if (misbehaviour == nullptr) return Usage();
        } else if (option == "--port-file") {
            portFile = value;
        } else {
            return Usage();
        }
    }

    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    loopback::Server server([=](const loopback::Request& request) {
        // The place as it came on the wire and as the service reads it, for
        // whoever follows the output.
        const weather_service::WeatherQuery query = weather_service::QueryOf(request);
        const std::string place = request.query.substr(0, request.query.find("&mode="));
        std::printf("asked for the weather at %s (%s)\n", weather_service::AskedPlace(query).c_str(), place.c_str());
        std::fflush(stdout);
        // The weather at the place asked for, as the service finds it.
        Reply reply;
        if (refusal != nullptr) {
            reply = refusal->reply();
        } else if (weather_service::PlaceLookup found = weather_service::LookUpPlace(query); !found.place) {
            reply = found.refusal;
        } else {
            if (utcOffset) found.place->utcOffset = *utcOffset;
            reply = weather_service::WeatherReply(code, *found.place);
        }
        if (misbehaviour != nullptr) misbehaviour->apply(reply);
        return reply;
    });
    if (!portFile.empty()) std::ofstream(portFile) << server.Port() << "\n";
    std::printf("weather service at %s\n", server.ProxyUrl().c_str());
    std::fflush(stdout);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("requests served: %zu\n", server.Requests().size());
    return 0;
}
