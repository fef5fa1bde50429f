// The game's clock held at the place's local time: paused, and set to the
// system's UTC time plus the place's offset whenever that time's minute
// changes. Script fiber only.
#pragma once

#include <cstdint>

// The place's offset from UTC in seconds, or kUtcOffsetUnknown, of the
// fetched record the controller has just taken: what the next clock check
// goes by.
void TakePlaceOffset(int32_t seconds);

// One look, on a pass while Skyloom is on and SYNC_CLOCK is set: takes or
// sets the clock when the offset is new or the local minute has turned, and
// gives it back when the offset is not known. The minute is told by a
// comparison on the tick; the calendar is read only when the clock is set.
void RunClockCheck(uint32_t now);

// Lets the game's clock run again, if Skyloom holds it; after that Skyloom
// leaves it alone until RunClockCheck takes it again.
void ReleaseClock();

// The clock's records as a fresh load has them: not held.
void ResetPlaceClock();
