// Which calls of the stand-ins fail on request: counted while armed, the
// nth (or the nth and all after) made to fail.
#include "fail_calls.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "os_control.h"

namespace {

// The functions that can be made to fail, indexed by FailPoint, by the names
// a host gives them.
constexpr const char* kFailableNames[] = {
#define SKYLOOM_FAIL_NAME(point, name, how) name,
    SKYLOOM_FAILABLE_CALLS(SKYLOOM_FAIL_NAME)
#undef SKYLOOM_FAIL_NAME
};
constexpr int kAny = -1;

struct Arming {
    std::mutex mutex;
    int function = kAny;
    int nth = 0;  // 0: count only
    bool persistent = false;
    std::vector<const char*> counted;
};

// Calls may come from threads that outlive the program's static destructors.
Arming& TheArming() {
    static auto* arming = new Arming;
    return *arming;
}

// Unarmed, a call costs one load.
std::atomic<bool> armed{false};

}  // namespace

bool FailThisCall(FailPoint point) {
    if (!armed.load(std::memory_order_acquire)) return false;
    Arming& arming = TheArming();
    std::lock_guard<std::mutex> lock(arming.mutex);
    const int index = static_cast<int>(point);
    if (arming.function != kAny && arming.function != index) return false;
    arming.counted.push_back(kFailableNames[index]);
    const int n = static_cast<int>(arming.counted.size());
    return arming.nth > 0 && (n == arming.nth || (arming.persistent && n > arming.nth));
}

extern "C" bool SkyloomOsFailCalls(const char* function, int nth, bool persistent) {
    if (function == nullptr || nth < 0) return false;
    int chosen = kAny;
    if (std::strcmp(function, "*") != 0) {
        auto found = std::find_if(std::begin(kFailableNames), std::end(kFailableNames),
                                  [function](const char* name) { return std::strcmp(name, function) == 0; });
        if (found == std::end(kFailableNames)) return false;
        chosen = static_cast<int>(found - std::begin(kFailableNames));
    }
    Arming& arming = TheArming();
    std::lock_guard<std::mutex> lock(arming.mutex);
    arming.function = chosen;
    arming.nth = nth;
    arming.persistent = persistent;
    arming.counted.clear();
    armed.store(true, std::memory_order_release);
    return true;
}

extern "C" void SkyloomOsStopFailing() {
    Arming& arming = TheArming();
    std::lock_guard<std::mutex> lock(arming.mutex);
    armed.store(false, std::memory_order_release);
    arming.nth = 0;
}

extern "C" int SkyloomOsCountedCalls(const char** names, int capacity) {
    Arming& arming = TheArming();
    std::lock_guard<std::mutex> lock(arming.mutex);
    const int count = static_cast<int>(arming.counted.size());
    for (int i = 0; i < count && i < capacity; ++i) names[i] = arming.counted[static_cast<size_t>(i)];
    return count;
}
