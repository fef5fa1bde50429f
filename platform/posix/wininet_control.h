// What a host may ask the Linux WinInet stand-in beyond the WinInet calls.
// Only hosts and tests include this.
#pragma once

#include <cstdint>

#define SKYLOOM_WININET_API __attribute__((visibility("default")))

// Downloads inside a WinInet call now (opening a URL or reading its reply),
// returned; and in *stalled, how many of them are blocked on a connection
// that has nothing to read: every byte the server sent is taken and handed
// on to the caller, and the server has not closed. The local port of each
// of their connections goes to stalledPorts (the first `capacity` of them).
// A blocked call's time-out counts from the tick of its start or of the last
// byte. A host that drives virtual time moves the tick on past a pending
// download only once it is blocked so on a connection its server holds
// silent on purpose: anything else may be an answer on its way, however
// slow the machine.
extern "C" SKYLOOM_WININET_API int SkyloomWinInetPendingDownloads(uint16_t* stalledPorts, int capacity, int* stalled);

// From now on the stand-in does what Wine's WinInet does (measured under
// Wine 8): every wait lasts until the server sends or closes, whatever
// time-outs the caller set, and a call goes on when another thread closes
// its handle (the handle is freed when the call leaves). false goes back to
// what Windows documents.
extern "C" SKYLOOM_WININET_API void SkyloomWinInetActAsUnderWine(bool asWine);

// Linux only, never in the Windows build: trusts, besides the system's
// store, the CA certificates in pem (a test's own CA) for the requests opened
// from now on, as a test under Wine adds its CA to the prefix's Root store.
// Null or empty: the system's store alone again.
extern "C" SKYLOOM_WININET_API void SkyloomWinInetTrustTestCa(const char* pem);
