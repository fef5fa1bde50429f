// The game time of a run, set by the frame loop and read from other threads
// (the embedded weather service's).
#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

class GameClock {
public:
    // The calendar's seconds (since 1970, UTC) when game time is 0; set
    // before the run starts.
    explicit GameClock(int64_t calendarAtStart = 0) : calendarAtStart_(calendarAtStart) {}

    void Set(uint64_t ms) { ms_.store(ms, std::memory_order_release); }
    uint64_t Now() const { return ms_.load(std::memory_order_acquire); }
    // The calendar at the game time now, whole seconds.
    int64_t Calendar() const { return calendarAtStart_ + static_cast<int64_t>(Now() / 1000); }

private:
    const int64_t calendarAtStart_;
    std::atomic<uint64_t> ms_{0};
};

}  // namespace sim
