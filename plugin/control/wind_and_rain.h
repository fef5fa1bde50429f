// The wind and the rain level Skyloom sets in the game from what a fetch
// measured, and hands back. Script fiber only.
#pragma once

#include <cstdint>

#include "weather/reply_decision.h"

// The game's wind direction, in radians, for a wind from degrees (0 to 360)
// as the weather service gives it.
float WindDirectionRadians(float degrees);

// With a weather just set: sets the wind the record measured at once, and
// its rain level at once, or, with a change over transitionMs, once the
// change completes; a weather without one hands the rain back at once.
// Returns whether a rain level waits for its time (RunWaitingRain).
bool SetWindAndRain(const Measured& measured, uint32_t now, uint32_t transitionMs, bool log);

// With the weather as it was: sets what the record measured that differs
// from what Skyloom set, and a waiting rain level whose time has come.
// Returns whether a rain level still waits.
bool SetChangedWindAndRain(const Measured& measured, uint32_t now, bool log);

// Gives the weather back its own rain where Skyloom set a level, drops a
// level still waiting, and forgets the wind it set, so that the next weather
// set sets both anew. The game's wind stays as it is: it has no way back.
void LetGoOfWindAndRain(bool log);

// As a fresh load has it: nothing set, nothing waiting.
void ResetWindAndRain();
