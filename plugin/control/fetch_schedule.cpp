// When the controller starts a fetch worker, and the thread that runs it.
#include "control/fetch_schedule.h"

#include <atomic>

#include "weather/fetch_worker.h"
#include "win_api.h"

namespace {

// The tick of the last worker start. 0 when the plug-in is loaded, which
// makes the first worker due once the tick counter has passed kFetchPeriodMs.
uint32_t lastFetchStart = 0;

std::atomic<int> liveWorkers{0};

// Runs one fetch, then drops the reference on the plug-in that its starter
// took and handed over as the argument: the library stays loaded, even
// through an unload by the game, until no worker is left inside it.
unsigned __stdcall FetchWorkerThread(void* module) {
    FetchWorker();
    liveWorkers.fetch_sub(1);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

void StartFetchWorker() {
    // Only the script fiber starts workers, so the count cannot rise past
    // the bound between this test and the increment below.
    if (liveWorkers.load() >= kMaxLiveWorkers) return;
    // Taken here, before the thread exists, so no unload can slip in before it.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&FetchWorkerThread),
                            &module))
        return;
    liveWorkers.fetch_add(1);
    uintptr_t thread = _beginthreadex(nullptr, 0, FetchWorkerThread, module, 0, nullptr);
    if (thread == 0) {
        liveWorkers.fetch_sub(1);
        FreeLibrary(module);
        return;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace

// A last start a whole period before now: due at once, whatever the tick.
// A last start of 0 would not be due in the first minute after the tick
// wraps, nor in the first minute after the system started.
void RequestFetchNow(uint32_t now) { lastFetchStart = now - kFetchPeriodMs; }

void RunFetchCheck(uint32_t now) {
    // Elapsed time rather than now < last + period, which misbehaves in the
    // last minute before the 32-bit tick wraps. One comparison: this runs
    // in every pass.
    if (now - lastFetchStart < kFetchPeriodMs) return;
    lastFetchStart = now;
    StartFetchWorker();
}

uint32_t LastFetchStart() { return lastFetchStart; }

void ResetFetchSchedule() {
    lastFetchStart = 0;
    liveWorkers.store(0);
}
