// Routes the WinInet stand-in through a loopback weather service, as a
// player's proxy, and trusts the test CA the service's TLS is signed by, as
// a test under Wine puts it in the prefix's Root store.
#pragma once

#include "loopback_server.h"
#include "os_control.h"
#include "test_ca.h"
#include "wininet_control.h"

inline void RouteThroughService(const loopback::Server& service) {
    SkyloomOsRouteHttpThrough(service.ProxyUrl().c_str());
    SkyloomWinInetTrustTestCa(loopback::TestCaPem().c_str());
}
