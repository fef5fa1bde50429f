// How a host drives the stand-in operating system: virtual time, the keyboard,
// and the threads the C runtime started.
// Only hosts and tests include this; the plug-in sees the plain Windows calls.
#pragma once

#include <cstdint>

#include "win_api.h"

#define SKYLOOM_OS_API __attribute__((visibility("default")))

// From now on GetTickCount answers tick (virtual time) until the next call.
extern "C" SKYLOOM_OS_API void SkyloomOsSetTick(uint32_t tick);
// Back to the real monotonic clock, and the real calendar.
extern "C" SKYLOOM_OS_API void SkyloomOsUseRealTime();
// From now on the calendar time the plug-in reads (time()) is seconds (since
// 1970, UTC) at the current tick, and moves on with the tick: on virtual
// time, a virtual calendar. Called before the plug-in runs, not while it reads.
extern "C" SKYLOOM_OS_API void SkyloomOsSetCalendar(int64_t seconds);
// Presses or releases the key with that virtual-key code (0 to 255).
extern "C" SKYLOOM_OS_API void SkyloomOsSetKey(int vKey, bool down);
// Releases every key.
extern "C" SKYLOOM_OS_API void SkyloomOsReleaseAllKeys();
// Threads started with _beginthreadex since the process began.
extern "C" SKYLOOM_OS_API uint64_t SkyloomOsStartedThreads();
// Threads started with _beginthreadex that have not ended yet.
extern "C" SKYLOOM_OS_API int SkyloomOsRunningThreads();
// Waits until no such thread runs, those that ended gone for good (joined);
// false when timeoutMs passed first.
extern "C" SKYLOOM_OS_API bool SkyloomOsWaitForThreads(uint32_t timeoutMs);
// From now on the calls of the named stand-in are counted, and the nth of
// them (1: the next) fails as the real function can; with persistent, the
// nth and every one after. "*" counts the calls of every one of them
// together; nth 0 only counts. Replaces what was asked before; false for a
// name it does not know. The calls that can fail so, and how they fail, are
// the rows of SKYLOOM_FAILABLE_CALLS (fail_calls.h).
extern "C" SKYLOOM_OS_API bool SkyloomOsFailCalls(const char* function, int nth, bool persistent);
// Nothing counted or failed any more.
extern "C" SKYLOOM_OS_API void SkyloomOsStopFailing();
// How many calls were counted since SkyloomOsFailCalls; the names of the
// first `capacity` of them go to names, in the order made.
extern "C" SKYLOOM_OS_API int SkyloomOsCountedCalls(const char** names, int capacity);
// Sends every plain-HTTP request of this process through the proxy at url,
// as a user's machine set up for one does (http_proxy), with no bypass list
// from the environment to send some past it.
extern "C" SKYLOOM_OS_API void SkyloomOsRouteHttpThrough(const char* url);

// A library's entry, as the stand-in loader calls it.
using SkyloomDllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
// What the stand-in entry linked into each plug-in (dll_entry.cpp) calls as
// the library is loaded and unloaded, as the Windows loader calls DllMain:
// DLL_PROCESS_ATTACH, then DLL_THREAD_ATTACH and DLL_THREAD_DETACH for every
// thread _beginthreadex starts and ends meanwhile, then DLL_PROCESS_DETACH;
// each under one loader lock.
extern "C" SKYLOOM_OS_API void SkyloomOsAttachDll(HINSTANCE module, SkyloomDllEntry entry);
extern "C" SKYLOOM_OS_API void SkyloomOsDetachDll(HINSTANCE module);
// observer is called, under the loader lock, each time a library's entry
// has had DLL_PROCESS_DETACH: a host's way to see what the library left.
extern "C" SKYLOOM_OS_API void SkyloomOsOnDllDetached(void (*observer)(HINSTANCE module));
