// Loading and unloading plug-in libraries with LoadLibrary: the system
// loader calls their DllMain, which registers and unregisters their scripts.
#include <vector>

#include "internal.h"

namespace hook {
namespace {
std::vector<HMODULE> loaded;
}

bool LoadPlugin(const std::string& path, std::string* error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        if (error != nullptr) *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    loaded.push_back(library);
    return true;
}

void UnloadPlugin() {
    if (loaded.empty()) return;
    HMODULE module = loaded.back();
    loaded.pop_back();
    // Its scripts stop now; the plug-in's entry unregisters them when the
    // library is detached. When that happens here, a script left registered
    // is a fault; when a thread of the plug-in holds the library past this
    // point, its detach comes later, unseen by the hook.
    StopModuleScripts(module);
    FreeLibrary(module);
    char name[MAX_PATH];
    if (GetModuleFileNameA(module, name, MAX_PATH) == 0) ModuleDetached(module);
}

void* PluginSymbol(const std::string& name) {
    return loaded.empty() ? nullptr : reinterpret_cast<void*>(GetProcAddress(loaded.back(), name.c_str()));
}

// Windows ends a process's other threads when it exits: nothing to wait for.
bool WaitForPluginThreads(uint32_t) { return true; }

}  // namespace hook
