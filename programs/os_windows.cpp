// The programs on Windows: the system's own clock, keyboard, threads and
// console, and the plug-in as the game's script hook loads it.
#include <windows.h>

#include <cstdlib>

#include "os.h"

namespace os {

Target BuiltFor() { return Target::Windows; }

std::filesystem::path ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return std::filesystem::current_path();
    return std::filesystem::path(std::string(path, length)).parent_path();
}

bool OwnConsoleWindow() {
    // One process on the console: the one Windows made for this program.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::string PluginFileName(bool diagnostic) { return diagnostic ? "Skyloom-diag.asi" : "Skyloom.asi"; }

std::optional<std::filesystem::path> SimulatorPlugin() { return std::nullopt; }

// The options that need these are refused on Windows, so they are never called.
uint32_t Tick() { return GetTickCount(); }
void SetTick(uint32_t) {}
void SetCalendar(int64_t) {}
void UseRealTime() {}
void SetKey(int, bool) {}
void ReleaseAllKeys() {}

std::optional<WorkerCount> CountWorkers() { return std::nullopt; }
bool WaitForWorkers(uint32_t) { return true; }

bool AwaitThread(uintptr_t thread, uint32_t timeoutMs) {
    if (thread == 0) return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(thread);
    const bool gone = WaitForSingleObject(handle, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return gone;
}

void TrustTestCa(const std::string&) {}

void RouteHttpThrough(const std::string& url) {
    // The C runtime's copy of the environment and the process's own are
    // separate; a WinInet proxy setting may be read from either.
    _putenv(("http_proxy=" + url).c_str());
    SetEnvironmentVariableA("http_proxy", url.c_str());
    _putenv("no_proxy=");
    SetEnvironmentVariableA("no_proxy", nullptr);
}

}  // namespace os
