// The put-backs that tell a rival apart from the game's own drift.
#include "control/stand_aside.h"

namespace {

// The ticks of the last two put-backs, the older first, and how many of
// them there are.
uint32_t putBackTicks[2] = {0, 0};
int putBacks = 0;

}  // namespace

bool ThirdPutBackWithinAMinute(uint32_t now) {
    // The difference, unsigned, keeps the window right across the tick's wrap.
    if (putBacks == 2 && now - putBackTicks[0] <= kRivalWindowMs) {
        ClearPutBacks();
        return true;
    }
    if (putBacks == 2) {
        putBackTicks[0] = putBackTicks[1];
        putBackTicks[1] = now;
    } else {
        putBackTicks[putBacks++] = now;
    }
    return false;
}

void ClearPutBacks() {
    putBackTicks[0] = putBackTicks[1] = 0;
    putBacks = 0;
}
