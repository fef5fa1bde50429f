// When Skyloom leaves the weather to another: a script or trainer that
// keeps setting it, told by Skyloom's own put-backs. Script fiber only.
#pragma once

#include <cstdint>

// A third put-back within this long of the first says something else is
// setting the weather.
inline constexpr uint32_t kRivalWindowMs = 60000;

// Counts a put-back made at now. True when it is the third within
// kRivalWindowMs, counted from the first of the three; the count then
// starts afresh, so that a fight begun again is counted anew.
bool ThirdPutBackWithinAMinute(uint32_t now);

// Forgets the put-backs counted: switching Skyloom off and on clears them.
void ClearPutBacks();
