// A plug-in that breaks the script hook's rules, for the host's checks:
// SKYLOOM_ROGUE=unknown calls a native the game does not have; =thread calls
// a real one from a thread of its own; =stays leaves its script registered
// when its library is unloaded. Otherwise it only waits. RogueHoldLibrary
// keeps the library loaded on a thread of its own, as a fetch worker does,
// until RogueReleaseLibrary.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/native_hashes.h"
#include "script_hook.h"
#include "win_api.h"

namespace {

bool Rogue(const char* fault);

void Call(uint64_t hash) {
    nativeInit(hash);
    nativeCall();
}

void ScriptMain() {
    scriptWait(100);
    if (Rogue("unknown")) Call(0x0123456789ABCDEF);
    if (Rogue("thread")) std::thread([] { Call(native::kIsScreenFadedOut); }).join();
    for (;;) scriptWait(0);
}

bool Rogue(const char* fault) {
    const char* chosen = std::getenv("SKYLOOM_ROGUE");
    return chosen != nullptr && std::strcmp(chosen, fault) == 0;
}

std::atomic<bool> holding{false};

unsigned __stdcall Hold(void* module) {
    while (holding.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void RogueHoldLibrary() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&Hold), &module)) return;
    holding = true;
    CloseHandle(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Hold, module, 0, nullptr)));
}

extern "C" __attribute__((visibility("default"))) void RogueReleaseLibrary() { holding = false; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        scriptRegister(instance, ScriptMain);
    else if (reason == DLL_PROCESS_DETACH && !Rogue("stays"))
        scriptUnregister(instance);
    return TRUE;
}
