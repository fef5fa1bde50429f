// The game's clock at the place's local time.
#include "control/place_clock.h"

#include <ctime>

#include "common/time_of_day.h"
#include "host/native_hashes.h"
#include "host/natives.h"
#include "weather/reply_decision.h"

namespace {

// The offset of the record the controller took last.
int32_t placeOffset = kUtcOffsetUnknown;
// Whether Skyloom has paused the game's clock and not yet let it go.
bool held = false;
// The offset the clock was last set for, and the tick at which the local
// minute turns next.
int32_t heldOffset = 0;
uint32_t nextMinuteTick = 0;

void SetClock(uint32_t now, int32_t offset) {
    if (!held) {
        native::Call(native::kPauseClock, true);
        held = true;
    }
    const TimeOfDay local = LocalTimeOfDay(static_cast<int64_t>(std::time(nullptr)), offset);
    native::Call(native::kSetClockTime, local.hour, local.minute, local.second);
    heldOffset = offset;
    // The calendar counts whole seconds, so the turn is seen up to a second
    // late, never early.
    nextMinuteTick = now + static_cast<uint32_t>(60 - local.second) * 1000u;
}

}  // namespace

void TakePlaceOffset(int32_t seconds) { placeOffset = seconds; }

void RunClockCheck(uint32_t now) {
    const int32_t offset = placeOffset;
    if (offset == kUtcOffsetUnknown) {
        // A clock left paused at a place's time no longer known would stand still.
        ReleaseClock();
        return;
    }
    // The difference, as a signed number, keeps the comparison right across the tick's wrap.
    if (held && offset == heldOffset && static_cast<int32_t>(now - nextMinuteTick) < 0) return;
    SetClock(now, offset);
}

void ReleaseClock() {
    if (!held) return;
    native::Call(native::kPauseClock, false);
    held = false;
}

void ResetPlaceClock() {
    placeOffset = kUtcOffsetUnknown;
    held = false;
    heldOffset = 0;
    nextMinuteTick = 0;
}
