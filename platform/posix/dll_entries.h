// The libraries loaded with a stand-in entry (dll_entry.cpp), and the loader
// lock under which their DllMain runs, as on Windows: what the thread start
// of crt.cpp tells them of every thread.
#pragma once

#include "win_api.h"

// Calls every loaded library's DllMain with DLL_THREAD_ATTACH or
// DLL_THREAD_DETACH, on the calling thread, under the loader lock.
void NotifyLoadedDlls(DWORD reason);
