// The countdowns behind SkyloomOsFailCall.
#include "fail_calls.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "os_control.h"

namespace {

// The functions that can be made to fail, indexed by FailPoint.
constexpr const char* kFunctions[] = {"_beginthreadex", "GetModuleHandleExA", "_fsopen"};
static_assert(std::size(kFunctions) == static_cast<size_t>(FailPoint::kOpenShared) + 1);

// Calls left until the failing one: 0 none asked, 1 the next call.
std::atomic<int> countdowns[std::size(kFunctions)];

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
    if (function == nullptr || nth < 0) return false;
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
        if (std::strcmp(function, kFunctions[i]) != 0) continue;
        countdowns[i].store(nth);
        return true;
    }
    return false;
}
