// The Windows build: the weather service is the real one, or one behind a proxy.
#include "running_service.h"

namespace sim {

std::unique_ptr<RunningService> StartEmbeddedService(const GameClock&, ServicePlaces) { return nullptr; }

}  // namespace sim
