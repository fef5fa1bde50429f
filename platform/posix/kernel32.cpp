// Stand-ins for the kernel: the tick counter, handle closing, and the
// references on loaded modules that keep a library mapped while a thread
// still runs in it.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "fail_calls.h"
#include "module_references.h"
#include "os_control.h"
#include "win_api.h"

namespace {
std::atomic<bool> virtualTime{false};
std::atomic<uint32_t> virtualTick{0};
// The calendar on virtual time: its seconds at a tick, from which it moves
// on with the tick. Set before the plug-in runs; read without a lock, as
// the real calendar is, so that a log line costs no more here than there.
std::atomic<bool> virtualCalendar{false};
std::atomic<int64_t> calendarSeconds{0};
std::atomic<uint32_t> calendarTick{0};
}  // namespace

extern "C" DWORD GetTickCount() {
    if (virtualTime.load(std::memory_order_acquire)) return virtualTick.load(std::memory_order_acquire);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is the point: the real counter wraps the same way.
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

namespace {
thread_local DWORD lastError = 0;
}  // namespace

extern "C" DWORD GetLastError() { return lastError; }
extern "C" void SetLastError(DWORD error) { lastError = error; }

extern "C" void SkyloomOsSetTick(uint32_t tick) {
    virtualTick.store(tick, std::memory_order_release);
    virtualTime.store(true, std::memory_order_release);
}

extern "C" void SkyloomOsUseRealTime() {
    virtualTime.store(false, std::memory_order_release);
    virtualCalendar.store(false, std::memory_order_release);
}

extern "C" void SkyloomOsSetCalendar(int64_t seconds) {
    calendarSeconds.store(seconds, std::memory_order_relaxed);
    calendarTick.store(GetTickCount(), std::memory_order_relaxed);
    virtualCalendar.store(true, std::memory_order_release);
}

// The C runtime's calendar time, as the plug-in's code reaches it (it is
// linked with --wrap=time): the host's virtual calendar when it set one,
// moving on with the virtual tick, so the same run stamps the same times.
extern "C" time_t __wrap_time(time_t* out) {
    time_t now;
    if (virtualCalendar.load(std::memory_order_acquire)) {
        // The tick's distance in unsigned arithmetic, right across its wrap.
        uint32_t since = GetTickCount() - calendarTick.load(std::memory_order_relaxed);
        now = static_cast<time_t>(calendarSeconds.load(std::memory_order_relaxed) + since / 1000);
    } else {
        now = std::time(nullptr);
    }
    if (out != nullptr) *out = now;
    return now;
}

// The process's environment, as the kernel keeps it on Windows.
extern "C" void SkyloomOsRouteHttpThrough(const char* url) {
    setenv("http_proxy", url, 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
}

// Threads started by _beginthreadex are joined by the stand-in itself once
// they end, so their handles hold nothing.
extern "C" BOOL CloseHandle(HANDLE handle) { return handle != nullptr ? TRUE : FALSE; }

void* ReferenceLibrary(const void* address, void** base) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
    if (base != nullptr) *base = info.dli_fbase;
    if (void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) return library;
    // The main program is not found by its path; its handle needs no release.
    return dlopen(nullptr, RTLD_NOW);
}

void DropLibrary(void* library, int references) {
    // Never destroyed: workers may drop their references during exit.
    static auto* libraryLock = new std::mutex;
    std::lock_guard<std::mutex> lock(*libraryLock);
    for (int i = 0; i < references; ++i) dlclose(library);
}

ThreadExit& CurrentThreadExit() {
    thread_local ThreadExit exit;
    return exit;
}

extern "C" BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module) {
    if (module == nullptr) return FALSE;
    *module = nullptr;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 || FailThisCall(FailPoint::kModuleHandle)) return FALSE;
    void* base = nullptr;
    void* library = ReferenceLibrary(moduleName, &base);
    if (library == nullptr) return FALSE;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0) DropLibrary(library, 1);
    *module = static_cast<HMODULE>(base);
    return TRUE;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
    void* library = ReferenceLibrary(module);
    if (library == nullptr) return FALSE;
    DropLibrary(library, 2);  // the lookup's own reference, then the caller's
    return TRUE;
}

extern "C" void FreeLibraryAndExitThread(HMODULE module, DWORD) {
    void* library = ReferenceLibrary(module);
    if (library != nullptr) DropLibrary(library, 1);  // the lookup's own reference
    ThreadExit& exit = CurrentThreadExit();
    if (exit.point == nullptr) {
        // Not a thread of ours: nothing to return to.
        if (library != nullptr) DropLibrary(library, 1);
        pthread_exit(nullptr);
    }
    exit.release = library;
    std::longjmp(*exit.point, 1);
}
