// When a test may move virtual time on while downloads are pending. The
// stand-in WinInet counts its time-outs on the tick, so a tick moved past a
// download that still has an answer coming turns a slow service into a
// silent one, and how slow depends on the machine. The rule: the tick moves
// past a pending download only once it waits, with every byte taken, on a
// connection the test told the service to hold silent.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "wininet_control.h"

struct PendingDownloads {
    int pending = 0;   // inside a WinInet call
    int silenced = 0;  // of those, waiting on a connection `service` holds silent on purpose

    // Nothing pending but what the test silenced.
    bool OnlySilenced() const { return pending == silenced; }
    bool operator==(const PendingDownloads&) const = default;
};

inline PendingDownloads Pending(const loopback::Server& service) {
    // The service first: a connection silent by then has put all its bytes
    // on the client's side, so a download that looks blocked on it after
    // has taken them all. The other way round, bytes sent in between would
    // still be to read.
    const std::vector<uint16_t> silent = service.SilentClientPorts();
    constexpr int kCapacity = 64;
    uint16_t ports[kCapacity];
    int stalled = 0;
    PendingDownloads now;
    now.pending = SkyloomWinInetPendingDownloads(ports, kCapacity, &stalled);
    for (int i = 0; i < stalled && i < kCapacity; ++i)
        if (std::find(silent.begin(), silent.end(), ports[i]) != silent.end()) ++now.silenced;
    return now;
}

inline std::ostream& operator<<(std::ostream& out, const PendingDownloads& downloads) {
    return out << downloads.pending << " pending, " << downloads.silenced << " of them silenced";
}

// Waits until exactly `count` downloads are pending, each silenced: from
// then on the tick may move. No time limit of its own: how long the service
// and the workers take is the machine's business, and a download that never
// gets there is a hang for the test runner's time-out to report.
inline void WaitUntilSilenced(const loopback::Server& service, int count) {
    const PendingDownloads expected{count, count};
    while (Pending(service) != expected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
