// The weather service inside skyloom-sim, as a run starts it. Only the Linux
// build has one (embedded_service.cpp); CMake gives the Windows build
// no_embedded_service.cpp instead, and its options never ask for one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// What a run tells the embedded service of its places.
struct ServicePlaces {
    // Names it does not know; it never knows one without a letter. Places
    // asked for by coordinates or city id it looks up in its own table.
    std::vector<std::string> unknown;
    // Every place's offset from UTC in seconds, in place of its own (London
    // 0, Tokyo +9 h; 0 for a place it has no table row for).
    std::optional<int32_t> utcOffset;
};

// Serves until destroyed; null where the build has no such service.
std::unique_ptr<RunningService> StartEmbeddedService(const GameClock& clock, ServicePlaces places);

}  // namespace sim
