// Stand-ins for the C runtime calls that differ on Windows: thread start and
// the shared-access text-mode file open.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "dll_entries.h"
#include "fail_calls.h"
#include "module_references.h"
#include "os_control.h"
#include "win_api.h"

namespace {

struct ThreadStart {
    unsigned(__stdcall* procedure)(void*);
    void* argument;
};

// Threads may run past the program's static destructors, so the count and
// the lock live for good.
struct ThreadCount {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    uint64_t started = 0;
    // Threads whose procedure has returned but which may still be tearing
    // down (thread-local destructors, the libraries' per-thread state). A
    // waiter joins them, so that "no thread running" means they are gone: a
    // process that exits beside a thread half torn down loses that thread's
    // memory to the leak checker, or crashes it.
    std::vector<pthread_t> finished;
};

ThreadCount& Threads() {
    static auto* threads = new ThreadCount;
    return *threads;
}

void CountThreadStarting() {
    std::lock_guard<std::mutex> lock(Threads().mutex);
    ++Threads().running;
    ++Threads().started;
}

// ran: false for a thread that could not be started after all.
void CountThreadGone(bool ran) {
    std::lock_guard<std::mutex> lock(Threads().mutex);
    --Threads().running;
    if (ran)
        Threads().finished.push_back(pthread_self());
    else
        --Threads().started;
    Threads().changed.notify_all();
}

// Waits for the threads counted gone to have ended for good. Each is at its
// last few instructions, so this takes no time worth counting.
void JoinFinishedThreads() {
    std::vector<pthread_t> finished;
    {
        std::lock_guard<std::mutex> lock(Threads().mutex);
        finished.swap(Threads().finished);
    }
    for (pthread_t thread : finished) pthread_join(thread, nullptr);
}

void* RunThread(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    std::jmp_buf exit;
    ThreadExit& threadExit = CurrentThreadExit();
    threadExit.point = &exit;
    NotifyLoadedDlls(DLL_THREAD_ATTACH);
    if (setjmp(exit) == 0) start.procedure(start.argument);
    threadExit.point = nullptr;
    // A library the thread leaves through FreeLibraryAndExitThread may go
    // now, and then hears nothing of its end, as on Windows.
    if (threadExit.release != nullptr) {
        DropLibrary(threadExit.release, 1);
        threadExit.release = nullptr;
    }
    NotifyLoadedDlls(DLL_THREAD_DETACH);
    CountThreadGone(true);
    return nullptr;
}

// Writes through to the real file, storing each LF as CR LF.
ssize_t WriteTextMode(void* cookie, const char* data, size_t size) {
    if (FailThisCall(FailPoint::kWriteShared)) {
        errno = ENOSPC;  // as a full disk makes it fail
        return -1;
    }
    FILE* file = static_cast<FILE*>(cookie);
    size_t from = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        if (fwrite(data + from, 1, i - from, file) != i - from || fwrite("\r\n", 1, 2, file) != 2) return -1;
        from = i + 1;
    }
    if (fwrite(data + from, 1, size - from, file) != size - from) return -1;
    return fflush(file) == 0 ? static_cast<ssize_t>(size) : -1;
}

int CloseTextMode(void* cookie) { return fclose(static_cast<FILE*>(cookie)); }

}  // namespace

extern "C" uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(__stdcall* startAddress)(void*), void* argList,
                                    unsigned, unsigned* threadId) {
    // Ended threads are joined here too, so that a long run holds none.
    JoinFinishedThreads();
    if (FailThisCall(FailPoint::kBeginThread)) {
        errno = EAGAIN;
        return 0;
    }
    auto* start = new (std::nothrow) ThreadStart{startAddress, argList};
    if (start == nullptr) return 0;
    // Counted before it exists, so a host never sees a started thread missing.
    CountThreadStarting();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0) pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, RunThread, start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete start;
        CountThreadGone(false);
        return 0;
    }
    if (threadId != nullptr) *threadId = static_cast<unsigned>(thread);
    // Any nonzero value will do: the thread is joined once it has ended,
    // whatever the caller does with the handle, and CloseHandle has nothing to release.
    return static_cast<uintptr_t>(thread) | 1u;
}

extern "C" uint64_t SkyloomOsStartedThreads() {
    std::lock_guard<std::mutex> lock(Threads().mutex);
    return Threads().started;
}

extern "C" int SkyloomOsRunningThreads() {
    std::lock_guard<std::mutex> lock(Threads().mutex);
    return Threads().running;
}

extern "C" bool SkyloomOsWaitForThreads(uint32_t timeoutMs) {
    bool none;
    {
        std::unique_lock<std::mutex> lock(Threads().mutex);
        none = Threads().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [] { return Threads().running == 0; });
    }
    JoinFinishedThreads();
    return none;
}

extern "C" FILE* _fsopen(const char* fileName, const char* mode, int) {
    if (FailThisCall(FailPoint::kOpenShared)) {
        errno = EACCES;  // as when another program holds the file without sharing
        return nullptr;
    }
    // POSIX files are always shared, so only the text mode needs work.
    bool binary = std::strchr(mode, 'b') != nullptr;
    std::string plainMode;
    for (const char* c = mode; *c != '\0'; ++c)
        if (*c != 't') plainMode += *c;
    FILE* file = std::fopen(fileName, plainMode.c_str());
    if (file == nullptr || binary) return file;
    cookie_io_functions_t functions{};
    functions.write = WriteTextMode;
    functions.close = CloseTextMode;
    FILE* text = fopencookie(file, plainMode.c_str(), functions);
    if (text == nullptr) std::fclose(file);
    return text;
}

// The plug-in's heap growth: its code is linked with --wrap=realloc, so its
// calls of realloc come here, where a host can make them fail as the C
// runtime's does when memory runs out.
extern "C" void* __wrap_realloc(void* block, size_t size) {
    if (FailThisCall(FailPoint::kGrowHeap)) {
        errno = ENOMEM;
        return nullptr;
    }
    return std::realloc(block, size);
}
