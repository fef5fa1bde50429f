// What a host may ask the Linux WinInet stand-in beyond the WinInet calls.
// Only hosts and tests include this.
#pragma once

#define SKYLOOM_WININET_API __attribute__((visibility("default")))

// Downloads whose thread waits now on a connection that has nothing to read:
// every byte the server sent is taken, and a time-out counts from the tick
// of the last one. A host that drives virtual time waits for this before it
// moves the tick on, so a time-out ends where it should.
extern "C" SKYLOOM_WININET_API int SkyloomWinInetStalledRequests();
