// When the controller starts a fetch worker: every 60 s while enabled, and
// at once when asked (the chord asks, so that switching on fetches at once).
#pragma once

#include <cstdint>

struct FetchOrder;

// Start to start, whatever became of the last fetch.
inline constexpr uint32_t kFetchPeriodMs = 60000;
// Workers alive at once, at the most. A server that never answers holds each
// worker as long as the network lets it (for ever under some WinInets); the
// bound keeps threads and sockets in check however long the game runs.
inline constexpr int kMaxLiveWorkers = 4;
// A fetch that has not ended this long after its worker started is given
// up: WinInet's time-outs bound each wait, not a whole fetch, and a server
// that trickles its reply would hold a worker for hours. The give-up's
// words (message::kWhyGivenUp) say two minutes.
inline constexpr uint32_t kFetchLimitMs = 120000;

// The fetch check of this pass (the one at now) starts a worker, however
// recently the last one started. Script fiber only.
void RequestFetchNow(uint32_t now);

// What every worker started from now on is handed a copy of: the
// controller's, made from the settings as it starts. Script fiber only.
void SetFetchOrder(FetchOrder order);

// Starts a worker when one is due or asked for. The controller calls it in
// every pass while the plug-in is enabled; a start that is not made because
// kMaxLiveWorkers still run, or that fails, counts as a start all the same,
// so the schedule keeps its minute. Script fiber only.
void RunFetchCheck(uint32_t now);

// Gives up each fetch whose worker started kFetchLimitMs or more before
// now (DownloadGuard::GiveUp): its download ends where WinInet allows, and
// nothing it brings is applied. The controller calls it in every pass,
// enabled or not; a pass with no fetch to give up makes one
// comparison and takes no lock. Script fiber only.
void GiveUpLateFetches(uint32_t now);

// The tick of the last worker start (or start not made): 0 when the plug-in
// is loaded, which makes the first due once the tick has passed
// kFetchPeriodMs. Script fiber only.
uint32_t LastFetchStart();

// The schedule as a fresh load has it. No worker may be running.
void ResetFetchSchedule();
