// When the controller starts a fetch worker, and the thread that runs it.
#include "control/fetch_schedule.h"

#include <atomic>
#include <utility>

#include "weather/fetch_worker.h"
#include "weather/http_download.h"
#include "win_api.h"

namespace {

// The tick of the last worker start. 0 when the plug-in is loaded, which
// makes the first worker due once the tick counter has passed kFetchPeriodMs.
uint32_t lastFetchStart = 0;
// The order each worker is handed a copy of as it starts.
FetchOrder fetchOrder;

// A worker's place: what the script fiber knows of it, and the guard through
// which it gives the fetch up. A place is taken before its worker starts
// and left by the worker as its fetch ends, so the places bound the workers
// alive at once: a worker past its place only frees the library and exits.
struct WorkerPlace {
    std::atomic<bool> taken{false};
    // Written before the worker starts, read by it.
    HMODULE module = nullptr;
    FetchOrder order;
    DownloadGuard guard;
    // Script fiber only: the start's tick, and whether the fetch is still to
    // be given up when late.
    uint32_t start = 0;
    bool watched = false;
};
WorkerPlace places[kMaxLiveWorkers];
// Script fiber only: how many places are watched, and the oldest watched
// start, so that a pass with nothing late makes one comparison. Starts come
// in tick order, so a new one is never the oldest but when it is alone.
int watchedPlaces = 0;
uint32_t oldestWatchedStart = 0;

// Runs one fetch, then drops the reference on the plug-in that its starter
// took and handed over in its place: the library stays loaded, even
// through an unload by the game, until no worker is left inside it.
unsigned __stdcall FetchWorkerThread(void* argument) {
    auto* place = static_cast<WorkerPlace*>(argument);
    HMODULE module = place->module;
    FetchWorker(place->order, &place->guard);
    place->taken.store(false, std::memory_order_release);
    FreeLibraryAndExitThread(module, 0);
}

WorkerPlace* FreePlace() {
    for (WorkerPlace& place : places)
        if (!place.taken.load(std::memory_order_acquire)) return &place;
    return nullptr;
}

void StartFetchWorker(uint32_t now) {
    // Only the script fiber takes places, so a free one stays free until
    // it is taken below.
    WorkerPlace* place = FreePlace();
    if (place == nullptr) return;
    // Its last worker left it (the acquire above), so nothing else uses it.
    // Copied first: a copy that runs out of memory leaves nothing taken.
    place->order = fetchOrder;
    // Taken here, before the thread exists, so no unload can slip in before it.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&FetchWorkerThread),
                            &module))
        return;
    place->taken.store(true, std::memory_order_relaxed);
    place->module = module;
    place->guard.Reset();
    uintptr_t thread = _beginthreadex(nullptr, 0, FetchWorkerThread, place, 0, nullptr);
    if (thread == 0) {
        place->taken.store(false, std::memory_order_relaxed);
        FreeLibrary(module);
        return;
    }
    place->start = now;
    place->watched = true;
    if (watchedPlaces++ == 0) oldestWatchedStart = now;
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

// GiveUpLateFetches beyond its first comparison, apart, so that the pass
// with nothing late saves nothing on the stack for the loop.
[[gnu::noinline]] void GiveUpLateFetchesNow(uint32_t now) {
    watchedPlaces = 0;
    for (WorkerPlace& place : places) {
        if (!place.watched) continue;
        if (now - place.start >= kFetchLimitMs) {
            place.watched = false;
            // A worker that has left its place ended in time: nothing to give up.
            if (place.taken.load(std::memory_order_acquire)) place.guard.GiveUp();
            continue;
        }
        // Still watched: the oldest of these is the next to fall due.
        if (watchedPlaces++ == 0 || now - place.start > now - oldestWatchedStart) oldestWatchedStart = place.start;
    }
}

}  // namespace

// A last start a whole period before now: due at once, whatever the tick.
// A last start of 0 would not be due in the first minute after the tick
// wraps, nor in the first minute after the system started.
void RequestFetchNow(uint32_t now) { lastFetchStart = now - kFetchPeriodMs; }

void SetFetchOrder(FetchOrder order) { fetchOrder = std::move(order); }

void RunFetchCheck(uint32_t now) {
    // Elapsed time rather than now < last + period, which misbehaves in the
    // last minute before the 32-bit tick wraps. One comparison: this runs
    // in every pass.
    if (now - lastFetchStart < kFetchPeriodMs) return;
    lastFetchStart = now;
    StartFetchWorker(now);
}

void GiveUpLateFetches(uint32_t now) {
    if (watchedPlaces != 0 && now - oldestWatchedStart >= kFetchLimitMs) GiveUpLateFetchesNow(now);
}

uint32_t LastFetchStart() { return lastFetchStart; }

void ResetFetchSchedule() {
    lastFetchStart = 0;
    fetchOrder = {};
    watchedPlaces = 0;
    oldestWatchedStart = 0;
    for (WorkerPlace& place : places) {
        place.taken.store(false);
        place.module = nullptr;
        place.order = {};
        place.guard.Reset();
        place.start = 0;
        place.watched = false;
    }
}
