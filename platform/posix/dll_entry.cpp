// The library entry on POSIX: has the plug-in's DllMain called on load and
// unload, and for every thread meanwhile, as the Windows loader does. Linked
// into the plug-in's own shared library, after its other objects so that its
// global objects are built first.
#include <dlfcn.h>

#include "os_control.h"
#include "win_api.h"

namespace {

// The module handle is the library's load address, as an HINSTANCE is on Windows.
HINSTANCE OwnModule() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&OwnModule), &info);
    return static_cast<HINSTANCE>(info.dli_fbase);
}

// The stand-in loader calls DllMain for the process's attach and detach and
// for every thread in between.
__attribute__((constructor)) void ProcessAttach() { SkyloomOsAttachDll(OwnModule(), DllMain); }

__attribute__((destructor)) void ProcessDetach() { SkyloomOsDetachDll(OwnModule()); }

}  // namespace
