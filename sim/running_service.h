// The weather service inside skyloom-sim, as a run starts it. Only the Linux
// build has one (embedded_service.cpp); CMake gives the Windows build
// no_embedded_service.cpp instead, and its options never ask for one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_clock.h"
#include "service_answer.h"

namespace sim {

class RunningService {
public:
    virtual ~RunningService() = default;
    // For http_proxy.
    virtual std::string ProxyUrl() const = 0;
    // The answers given since the last call, oldest first.
    virtual std::vector<ServiceAnswer> TakeAnswers() = 0;
};

// Serves until destroyed; null where the build has no such service.
std::unique_ptr<RunningService> StartEmbeddedService(const GameClock& clock, std::vector<std::string> unknownLocations);

}  // namespace sim
