// The weather service inside skyloom-sim: answers the plug-in's current
// weather request on loopback, as its HTTP proxy, with weather that moves
// through the game's types as game time passes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game_clock.h"
#include "running_service.h"
#include "service_answer.h"
#include "weather_service.h"

namespace sim {

// How long each condition lasts, in game time, and how many conditions the
// cycle has before it starts again.
constexpr uint64_t kConditionPeriodMs = 120000;
constexpr uint64_t kConditionCycleLength = 12;

// The condition code the service reports at that game time: a fixed cycle
// that visits every weather type the plug-in maps to, and every rain level.
int ConditionCodeAt(uint64_t gameMs);

// The reply to one request at that game time. A place asked for by name is
// unknown when the name has no letter or when it (before any comma) is one
// of places.unknown, whatever the case; one asked for by coordinates or
// city id is looked up as weather_service::LookUpPlace does. An API key
// that is not 32 hexadecimal digits is refused as the real service
// refuses it.
// calendar: the calendar's seconds then, for the times in the reply.
loopback::Reply AnswerRequest(const loopback::Request& request, uint64_t gameMs, int64_t calendar,
                              const ServicePlaces& places, ServiceAnswer* answer);

class EmbeddedService final : public RunningService {
public:
    EmbeddedService(const GameClock& clock, ServicePlaces places);
    ~EmbeddedService() override;
    EmbeddedService(const EmbeddedService&) = delete;
    EmbeddedService& operator=(const EmbeddedService&) = delete;

    std::string ProxyUrl() const override;
    std::vector<ServiceAnswer> TakeAnswers() override;

private:
    const GameClock& clock_;
    const ServicePlaces places_;
    std::mutex answersMutex_;
    std::vector<ServiceAnswer> answers_;
    // Last, so it stops serving before the members its handler uses go.
    std::unique_ptr<loopback::Server> server_;
};

}  // namespace sim
