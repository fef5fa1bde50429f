// The programs on Linux: the POSIX stand-ins of the Windows API do what the
// program says, and the plug-in is a shared library beside it.
#include <filesystem>

#include "os.h"
#include "os_control.h"
#include "win_api.h"
#include "wininet_control.h"

namespace os {

Target BuiltFor() { return Target::Linux; }

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : program.parent_path();
}

bool OwnConsoleWindow() { return false; }

std::string PluginFileName(bool diagnostic) { return diagnostic ? "Skyloom-diag.so" : "Skyloom.so"; }

std::optional<std::filesystem::path> SimulatorPlugin() { return ProgramDirectory() / PluginFileName(false); }

uint32_t Tick() { return GetTickCount(); }
void SetTick(uint32_t tick) { SkyloomOsSetTick(tick); }
void SetCalendar(int64_t seconds) { SkyloomOsSetCalendar(seconds); }
void UseRealTime() { SkyloomOsUseRealTime(); }
void SetKey(int vKey, bool down) { SkyloomOsSetKey(vKey, down); }
void ReleaseAllKeys() { SkyloomOsReleaseAllKeys(); }

std::optional<WorkerCount> CountWorkers() {
    return WorkerCount{SkyloomOsStartedThreads(), static_cast<uint64_t>(SkyloomOsRunningThreads())};
}

bool WaitForWorkers(uint32_t timeoutMs) { return SkyloomOsWaitForThreads(timeoutMs); }

// The stand-in's handles are not waitable: its threads are all waited for,
// and an ended one joined.
bool AwaitThread(uintptr_t thread, uint32_t timeoutMs) {
    if (thread == 0) return true;
    const bool gone = SkyloomOsWaitForThreads(timeoutMs);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return gone;
}

void RouteHttpThrough(const std::string& url) { SkyloomOsRouteHttpThrough(url.c_str()); }

void TrustTestCa(const std::string& pem) { SkyloomWinInetTrustTestCa(pem.c_str()); }

}  // namespace os
