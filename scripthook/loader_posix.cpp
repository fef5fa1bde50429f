// Loading and unloading plug-in libraries with dlopen: the entry linked into
// each plug-in calls its DllMain, which registers and unregisters its scripts.
#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "internal.h"
#include "os_control.h"

namespace hook {
namespace {
std::vector<void*> loaded;
}

bool LoadPlugin(const std::string& path, std::string* error) {
    // The stand-in loader tells the hook of each library it detaches.
    static std::once_flag listening;
    std::call_once(listening, [] { SkyloomOsOnDllDetached([](HINSTANCE module) { ModuleDetached(module); }); });
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        if (error != nullptr) *error = dlerror();
        return false;
    }
    loaded.push_back(library);
    return true;
}

void UnloadPlugin() {
    if (loaded.empty()) return;
    void* library = loaded.back();
    loaded.pop_back();
    // Its scripts stop now; the plug-in's entry unregisters them when the
    // library is detached, which a thread of the plug-in holding it may put
    // off until that thread ends. Released through the stand-in's
    // FreeLibrary, which orders every drop of a library reference, the
    // workers' included.
    Dl_info info{};
    if (void* entry = dlsym(library, "DllMain"); entry != nullptr && dladdr(entry, &info) != 0) {
        auto module = static_cast<HMODULE>(info.dli_fbase);
        StopModuleScripts(module);
        FreeLibrary(module);
    } else {
        dlclose(library);
    }
}

void* PluginSymbol(const std::string& name) { return loaded.empty() ? nullptr : dlsym(loaded.back(), name.c_str()); }

// POSIX lets other threads run on through a process's exit.
bool WaitForPluginThreads(uint32_t timeoutMs) { return SkyloomOsWaitForThreads(timeoutMs); }

}  // namespace hook
