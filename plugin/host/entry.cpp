// The library entry: registers the plug-in's one script with the script hook.
#include "host/script_main.h"
#include "script_hook.h"
#include "win_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Under the loader lock: register or unregister and nothing else.
    if (reason == DLL_PROCESS_ATTACH)
        scriptRegister(instance, ScriptMain);
    else if (reason == DLL_PROCESS_DETACH)
        scriptUnregister(instance);
    return TRUE;
}
