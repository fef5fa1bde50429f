// The countdowns behind SkyloomOsFailCall.
#include "fail_calls.h"

#include <atomic>
#include <cstring>

#include "os_control.h"

namespace {

// Calls left until the failing one: 0 none asked, 1 the next call.
std::atomic<int> countdowns[3];

std::atomic<int>* Countdown(const char* function) {
    if (function == nullptr) return nullptr;
    if (std::strcmp(function, "_beginthreadex") == 0) return &countdowns[0];
    if (std::strcmp(function, "GetModuleHandleExA") == 0) return &countdowns[1];
    if (std::strcmp(function, "_fsopen") == 0) return &countdowns[2];
    return nullptr;
}

}  // namespace

bool FailThisCall(FailPoint point) {
    std::atomic<int>& countdown = countdowns[static_cast<int>(point)];
    int left = countdown.load();
    // Counted down only while armed, so an unarmed call costs one load.
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

extern "C" bool SkyloomOsFailCall(const char* function, int nth) {
    std::atomic<int>* countdown = Countdown(function);
    if (countdown == nullptr || nth < 0) return false;
    countdown->store(nth);
    return true;
}
