// The POSIX stand-ins for the Windows calls the plug-in makes: they must
// behave as the Windows ones do where the plug-in can tell.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "os_control.h"
#include "temp_workdir.h"
#include "win_api.h"

// The stand-in C runtime's heap growth, which the plug-in's realloc reaches.
extern "C" void* __wrap_realloc(void* block, size_t size);

namespace {

TEST(PosixStandInsTest, ThreadStartRunsTheProcedureWithItsArgumentAndCountsIt) {
    // seen is static so the capture-less procedure, which _beginthreadex needs as a plain function
    // pointer, can reach it.
    static std::atomic<int> seen;
    seen = 0;
    int argument = 42;
    auto procedure = [](void* raw) -> unsigned {
        // Held until the test has seen it running.
        while (seen.load() != -1) std::this_thread::yield();
        seen = *static_cast<int*>(raw);
        return 0;
    };
    // Waiting first lets threads left by earlier tests finish, so the running count starts from 0.
    ASSERT_TRUE(SkyloomOsWaitForThreads(5000));
    uint64_t started = SkyloomOsStartedThreads();
    uintptr_t handle = _beginthreadex(nullptr, 0, procedure, &argument, 0, nullptr);
    ASSERT_NE(handle, 0u);
    // Closing the handle does not stop the thread; it is still counted as running.
    EXPECT_EQ(CloseHandle(reinterpret_cast<HANDLE>(handle)), TRUE);
    EXPECT_EQ(SkyloomOsRunningThreads(), 1);
    // SkyloomOsStartedThreads is cumulative, so it is compared with the value read before the
    // start.
    EXPECT_EQ(SkyloomOsStartedThreads(), started + 1);
    // -1 releases the procedure. After the wait, seen holds the argument 42 and no thread is
    // running.
    seen = -1;
    ASSERT_TRUE(SkyloomOsWaitForThreads(5000));
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(SkyloomOsRunningThreads(), 0);
}

// What a library's entry heard, on which thread, for the test below.
struct Notice {
    HINSTANCE module;
    DWORD reason;
    std::thread::id thread;
};
// RecordingEntry runs on worker threads as well as the test thread, so every access to notices
// goes through this mutex.
std::mutex noticesMutex;
std::vector<Notice> notices;

// It returns TRUE for every notification, so no attach is refused.
BOOL WINAPI RecordingEntry(HINSTANCE module, DWORD reason, LPVOID) {
    std::lock_guard<std::mutex> lock(noticesMutex);
    notices.push_back({module, reason, std::this_thread::get_id()});
    return TRUE;
}

TEST(PosixStandInsTest, ALoadedLibraryHearsOfEveryThreadStartedMeanwhile) {
    // An arbitrary handle value, used here only to check that each notice names the module passed
    // to SkyloomOsAttachDll.
    auto module = reinterpret_cast<HINSTANCE>(0x7100'0000);
    auto start = [] {
        // ran is atomic because the worker writes it and the test thread reads it. It is static so
        // the capture-less procedure can reach it.
        static std::atomic<std::thread::id> ran;
        auto procedure = [](void*) -> unsigned {
            ran = std::this_thread::get_id();
            return 0;
        };
        CloseHandle(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, procedure, nullptr, 0, nullptr)));
        // Waiting for the thread to end ensures both its attach and detach notices are recorded
        // before the library is detached.
        EXPECT_TRUE(SkyloomOsWaitForThreads(5000));
        return ran.load();
    };
    notices.clear();
    start();  // before the library: nothing for it
    SkyloomOsAttachDll(module, RecordingEntry);
    std::thread::id worker = start();
    SkyloomOsDetachDll(module);
    start();  // after it: nothing either
    std::lock_guard<std::mutex> lock(noticesMutex);
    // Exactly four notices are expected. Process attach and detach arrive on the test thread from
    // SkyloomOsAttachDll and SkyloomOsDetachDll, and thread attach and detach on the one worker
    // started between them.
    ASSERT_EQ(notices.size(), 4u);
    const std::thread::id self = std::this_thread::get_id();
    const std::pair<DWORD, std::thread::id> expected[] = {{DLL_PROCESS_ATTACH, self},
                                                          {DLL_THREAD_ATTACH, worker},
                                                          {DLL_THREAD_DETACH, worker},
                                                          {DLL_PROCESS_DETACH, self}};
    for (size_t i = 0; i < notices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notices[i].module, module);
        EXPECT_EQ(notices[i].reason, expected[i].first);
        EXPECT_EQ(notices[i].thread, expected[i].second);
    }
}

TEST(PosixStandInsTest, TextModeStoresLfAsCrLfAndBinaryModeDoesNot) {
    TempWorkingDirectory workdir("skyloom-standins");
    for (const char* mode : {"a", "ab"}) {
        FILE* file = _fsopen("out.txt", mode, _SH_DENYNO);
        ASSERT_NE(file, nullptr) << mode;
        // Both modes append to the same file. "a" is text mode, where each \n is stored as \r\n,
        // so "two\r\n" becomes two\r\r\n. "ab" stores the bytes unchanged.
        std::fputs("one\ntwo\r\n", file);
        std::fclose(file);
    }
    EXPECT_EQ(TempWorkingDirectory::Read("out.txt"), "one\r\ntwo\r\r\none\ntwo\r\n");
    // A path inside a directory that does not exist yields nullptr.
    EXPECT_EQ(_fsopen("no-such-dir/out.txt", "a", _SH_DENYNO), nullptr);
}

TEST(PosixStandInsTest, AHostCanFailTheNthCallOfAStandIn) {
    TempWorkingDirectory workdir("skyloom-standins");
    auto procedure = [](void*) -> unsigned { return 0; };
    auto startThread = [&] { return _beginthreadex(nullptr, 0, procedure, nullptr, 0, nullptr) != 0; };
    // The address of here lies inside this module, so GetModuleHandleExA has a module to find from
    // it.
    static int here;
    auto moduleHandle = [] {
        HMODULE module = nullptr;
        BOOL ok =
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(&here), &module);
        return ok == TRUE && module != nullptr;
    };
    auto openShared = [] {
        FILE* file = _fsopen("out.txt", "a", _SH_DENYNO);
        if (file != nullptr) std::fclose(file);
        return file != nullptr;
    };
    auto write = [] {
        FILE* file = _fsopen("out.txt", "a", _SH_DENYNO);
        if (file == nullptr) return false;
        // written is true only when both fputs and fflush succeed, so a refusal at either step
        // counts as a failed call.
        bool written = std::fputs("line\n", file) >= 0 && std::fflush(file) == 0;
        std::fclose(file);
        return written;
    };
    auto grow = [] {
        // realloc with nullptr allocates. The block is freed at once, since only whether it was
        // granted matters.
        void* block = __wrap_realloc(nullptr, 16);
        std::free(block);
        return block != nullptr;
    };
    struct Row {
        const char* function;
        std::function<bool()> call;
    } rows[] = {{"_beginthreadex", startThread},
                {"GetModuleHandleExA", moduleHandle},
                {"_fsopen", openShared},
                {"fwrite", write},
                {"realloc", grow}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        auto outcomes = [&](int calls) {
            std::vector<bool> made;
            for (int i = 0; i < calls; ++i) made.push_back(row.call());
            return made;
        };
        // With false, only the named function's third call fails. With true on the next line, its
        // second call and every later one fail.
        ASSERT_TRUE(SkyloomOsFailCalls(row.function, 3, false));
        EXPECT_EQ(outcomes(4), (std::vector<bool>{true, true, false, true}));
        ASSERT_TRUE(SkyloomOsFailCalls(row.function, 2, true));
        EXPECT_EQ(outcomes(4), (std::vector<bool>{true, false, false, false}));
        const char* names[8] = {};
        // Four calls are counted since the last SkyloomOsFailCalls: the four just made of this
        // function, the last named as it.
        EXPECT_EQ(SkyloomOsCountedCalls(names, 8), 4);
        EXPECT_STREQ(names[3], row.function);
        // Stopped before its turn: nothing fails.
        ASSERT_TRUE(SkyloomOsFailCalls(row.function, 1, true));
        SkyloomOsStopFailing();
        EXPECT_EQ(outcomes(2), (std::vector<bool>{true, true}));
    }
    // "*" counts every one of them, in the order made.
    ASSERT_TRUE(SkyloomOsFailCalls("*", 0, false));
    EXPECT_TRUE(openShared());
    EXPECT_TRUE(moduleHandle());
    const char* names[4] = {};
    ASSERT_EQ(SkyloomOsCountedCalls(names, 4), 2);
    EXPECT_STREQ(names[0], "_fsopen");
    EXPECT_STREQ(names[1], "GetModuleHandleExA");
    SkyloomOsStopFailing();
    EXPECT_FALSE(SkyloomOsFailCalls("CreateFileA", 1, false));
    // This waits out the threads started by the _beginthreadex row, so no later test sees them
    // running.
    ASSERT_TRUE(SkyloomOsWaitForThreads(5000));
}

TEST(PosixStandInsTest, TickAndKeysFollowTheHost) {
    // The host's tick is returned as set, even at the top of the 32-bit range.
    SkyloomOsSetTick(0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    SkyloomOsSetKey(0x57, true);
    // A pressed key reports the 0x8000 bit. An unpressed key and codes out of range, such as -2
    // and 256, report 0.
    EXPECT_EQ(GetAsyncKeyState(0x57) & 0x8000, 0x8000);
    EXPECT_EQ(GetAsyncKeyState(0x11), 0);
    EXPECT_EQ(GetAsyncKeyState(-2), 0);
    EXPECT_EQ(GetAsyncKeyState(256), 0);
    SkyloomOsReleaseAllKeys();
    EXPECT_EQ(GetAsyncKeyState(0x57), 0);
    // Real time moves on by itself.
    SkyloomOsUseRealTime();
    DWORD start = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(GetTickCount() - start, 15u);
}

}  // namespace
