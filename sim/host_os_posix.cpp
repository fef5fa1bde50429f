// The Linux build: the POSIX stand-ins of the Windows API do what the host says.
#include <unistd.h>

#include <cstdlib>

#include "host_os.h"
#include "os_control.h"

namespace sim::os {

std::string PluginFileName(bool diagnostic) { return diagnostic ? "Skyloom-diag.so" : "Skyloom.so"; }

void SetTick(uint32_t tick) { SkyloomOsSetTick(tick); }
void SetCalendar(int64_t seconds) { SkyloomOsSetCalendar(seconds); }
void UseRealTime() { SkyloomOsUseRealTime(); }
void SetKey(int vKey, bool down) { SkyloomOsSetKey(vKey, down); }
void ReleaseAllKeys() { SkyloomOsReleaseAllKeys(); }

std::optional<WorkerCount> CountWorkers() {
    return WorkerCount{SkyloomOsStartedThreads(), static_cast<uint64_t>(SkyloomOsRunningThreads())};
}

bool WaitForWorkers(uint32_t timeoutMs) { return SkyloomOsWaitForThreads(timeoutMs); }

void RouteHttpThrough(const std::string& url) { SkyloomOsRouteHttpThrough(url.c_str()); }

}  // namespace sim::os
