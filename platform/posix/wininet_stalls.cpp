// Which downloads of the WinInet stand-in wait on a silent socket.
#include "wininet_stalls.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <map>
#include <mutex>

#include "wininet_control.h"

namespace {

std::mutex mutex;
// Each transfer inside a WinInet call, and the socket it waits on now, if it waits.
constexpr int kNotWaiting = -2;
std::map<const void*, int> inCall;

// The local port of a connected socket, 0 when it has none.
uint16_t LocalPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

}  // namespace

void NoteInCall(const void* waiter) {
    std::lock_guard<std::mutex> lock(mutex);
    inCall[waiter] = kNotWaiting;
}

void NoteCallOver(const void* waiter) {
    std::lock_guard<std::mutex> lock(mutex);
    inCall.erase(waiter);
}

void NoteWaiting(const void* waiter, int socket) {
    std::lock_guard<std::mutex> lock(mutex);
    inCall[waiter] = socket;
}

void NoteWaitOver(const void* waiter) {
    std::lock_guard<std::mutex> lock(mutex);
    inCall[waiter] = kNotWaiting;
}

extern "C" int SkyloomWinInetPendingDownloads(uint16_t* stalledPorts, int capacity, int* stalled) {
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (const auto& [waiter, socket] : inCall) {
        if (socket < 0) continue;
        // Bytes that came but are not read yet, or a close, are no stall.
        pollfd descriptor = {socket, POLLIN, 0};
        if (poll(&descriptor, 1, 0) != 0) continue;
        const uint16_t port = LocalPort(socket);
        if (port == 0) continue;
        if (count < capacity) stalledPorts[count] = port;
        ++count;
    }
    *stalled = count;
    return static_cast<int>(inCall.size());
}
