// What skyloom-sim and skyloom-check ask of the operating system, all of it.
// CMake compiles one implementation for the target: os_posix.cpp on Linux,
// where the plug-in's Windows calls are our stand-ins, so time and keys are
// the program's to drive and the fetch workers can be counted; os_windows.cpp
// on Windows, where they are the system's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace os {

// The systems the programs are built for. Their command lines can be read
// for either, so that the Windows build's refusals are tested on Linux too.
enum class Target { Linux, Windows };

// The one this program was built for.
Target BuiltFor();

// The folder that holds the running program: where skyloom-sim finds the
// plug-in's builds, and the game folder skyloom-check was copied into. The
// current directory when the program's own path cannot be had.
std::filesystem::path ProgramDirectory();

// Started from Explorer, the program has a console window of its own, which
// closes when it ends; started from a console, or with its input not a
// console, it has not. Never so on Linux.
bool OwnConsoleWindow();

// The plug-in's file name in this build: Skyloom.so or Skyloom.asi, or the
// diagnostic variant's.
std::string PluginFileName(bool diagnostic);

// The plug-in a skyloom-sim beside this program loads into its own script
// hook, for skyloom-check to know a simulator's game folder by. None on
// Windows, where the game's folder is the only kind.
std::optional<std::filesystem::path> SimulatorPlugin();

// The tick the plug-in reads (GetTickCount): on Linux the stand-in's, which
// SetTick drives on virtual time and which otherwise follows the system's.
uint32_t Tick();

// Virtual time and injected keys: Linux only (the options that need them
// are refused elsewhere, so elsewhere these are never called).
void SetTick(uint32_t tick);
// The calendar the plug-in reads: seconds since 1970 at the current tick,
// moving on with it.
void SetCalendar(int64_t seconds);
void UseRealTime();
void SetKey(int vKey, bool down);
void ReleaseAllKeys();

// Fetch workers: threads the plug-in, or skyloom-check for its fetch,
// started through _beginthreadex.
// Nothing on Windows, where they cannot be told from the system's threads.
struct WorkerCount {
    uint64_t started = 0;
    uint64_t running = 0;
};
std::optional<WorkerCount> CountWorkers();
// Waits until no worker runs; false when timeoutMs passed first.
bool WaitForWorkers(uint32_t timeoutMs);
// Waits up to timeoutMs for one thread _beginthreadex started (thread, its
// handle; 0 for none) to be gone, and lets the handle go; false when it
// still ran. A process that exits while a thread of its own is still
// ending races that thread's teardown: under Wine the process's exit can
// then wait on what the thread held until the server kills it.
bool AwaitThread(uintptr_t thread, uint32_t timeoutMs);

// Sends the plug-in's HTTP requests through the proxy at url, for the
// plug-in and anything it loads later.
void RouteHttpThrough(const std::string& url);
// Linux: the plug-in's WinInet trusts the CA certificates in pem besides the
// system's. Windows: nothing (the options refuse it; Wine's prefix or the
// system's store is where a CA is trusted there).
void TrustTestCa(const std::string& pem);

}  // namespace os
