// Which downloads of the WinInet stand-in wait on a silent socket.
#include "wininet_stalls.h"

#include <poll.h>

#include <map>
#include <mutex>

#include "wininet_control.h"

namespace {

std::mutex mutex;
// Each waiting transfer and the socket it waits on.
std::map<const void*, int> waiting;

}  // namespace

void NoteWaiting(const void* waiter, int socket) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting[waiter] = socket;
}

void NoteWaitOver(const void* waiter) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting.erase(waiter);
}

extern "C" int SkyloomWinInetStalledRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    int stalled = 0;
    for (const auto& [waiter, socket] : waiting) {
        if (socket < 0) continue;
        // Bytes that came but are not read yet, or a close, are no stall.
        pollfd descriptor = {socket, POLLIN, 0};
        if (poll(&descriptor, 1, 0) == 0) ++stalled;
    }
    return stalled;
}
