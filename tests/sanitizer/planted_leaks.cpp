// Leaks on purpose, for the test that the leak checker still reports leaks
// with the options of cmake/asan_options.cpp in force: a block whose only
// reference was in a thread's dynamic TLS (the thread has ended), and a block
// nothing refers to. Two blocks held by live threads' dynamic TLS are no
// leak and must not be reported. The sizes tell the blocks apart in the report.
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using HoldFunction = void (*)(void*);
HoldFunction holdInDynamicTls = nullptr;

// Copies of a block's address left on a stack would keep it reachable.
__attribute__((noinline)) void ScrubStack() {
    volatile char bytes[16384];
    for (auto& byte : bytes) byte = 0;
}

__attribute__((noinline)) void* NewBlock(size_t size) {
    void* block = std::malloc(size);
    std::memset(block, 0xA5, size);
    return block;
}

__attribute__((noinline)) void HoldNewBlock(size_t size) { holdInDynamicTls(NewBlock(size)); }

__attribute__((noinline)) void DropNewBlock(size_t size) {
    void* block = NewBlock(size);
    asm volatile("" : : "r"(block) : "memory");
}

}  // namespace

int main(int, char** argv) {
    if (argv[1] == nullptr) {
        std::fprintf(stderr, "usage: planted_leaks LIBRARY_WITH_TLS\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "planted_leaks: %s\n", dlerror());
        return 2;
    }
    holdInDynamicTls = reinterpret_cast<HoldFunction>(dlsym(library, "HoldInDynamicTls"));

    // Leaked: 4001 bytes known only to the dynamic TLS of a thread that ends.
    std::thread([] {
        HoldNewBlock(4001);
        ScrubStack();
    }).join();
    // Leaked: 4002 bytes known to nothing.
    std::thread([] {
        DropNewBlock(4002);
        ScrubStack();
    }).join();

    // Not leaked: 4003 bytes held by a thread that is still alive at the
    // check, and 4004 by the main thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::thread live([&] {
        HoldNewBlock(4003);
        ScrubStack();
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        // Waits for good: the check below ends the process.
        changed.wait(lock, [] { return false; });
    });
    live.detach();
    HoldNewBlock(4004);
    ScrubStack();
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    // Reports to stderr and, when it finds a leak, ends the process with a
    // failing status, as the check at exit does.
    __lsan_do_leak_check();
    std::printf("planted_leaks: the leak check found no leak\n");
    std::fflush(stdout);
    std::_Exit(0);
}
