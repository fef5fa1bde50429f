// The libraries loaded with a stand-in entry, and the loader lock.
#include "dll_entries.h"

#include <mutex>
#include <utility>
#include <vector>

#include "os_control.h"

namespace {

struct Loader {
    // Recursive as Windows' loader lock is: an entry may load a library.
    std::recursive_mutex lock;
    std::vector<std::pair<HINSTANCE, SkyloomDllEntry>> dlls;
    void (*detached)(HINSTANCE) = nullptr;
};

// Threads and library destructors may run past the program's static
// destructors, so the loader lives for good.
Loader& TheLoader() {
    static auto* loader = new Loader;
    return *loader;
}

}  // namespace

void NotifyLoadedDlls(DWORD reason) {
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> lock(loader.lock);
    for (const auto& [module, entry] : loader.dlls) entry(module, reason, nullptr);
}

extern "C" void SkyloomOsAttachDll(HINSTANCE module, SkyloomDllEntry entry) {
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> lock(loader.lock);
    entry(module, DLL_PROCESS_ATTACH, nullptr);
    loader.dlls.emplace_back(module, entry);
}

extern "C" void SkyloomOsDetachDll(HINSTANCE module) {
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> lock(loader.lock);
    for (auto it = loader.dlls.begin(); it != loader.dlls.end(); ++it) {
        if (it->first != module) continue;
        SkyloomDllEntry entry = it->second;
        loader.dlls.erase(it);
        entry(module, DLL_PROCESS_DETACH, nullptr);
        break;
    }
    if (loader.detached != nullptr) loader.detached(module);
}

extern "C" void SkyloomOsOnDllDetached(void (*observer)(HINSTANCE module)) {
    Loader& loader = TheLoader();
    std::lock_guard<std::recursive_mutex> lock(loader.lock);
    loader.detached = observer;
}
