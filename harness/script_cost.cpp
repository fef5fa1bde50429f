// Counting wrappers around the allocator and the lock functions: see script_cost.h.
// They forward to glibc's own entry points, and count only while the
// calling thread is inside a script's own code.
#include "script_cost.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "host_api.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace script_cost {
namespace {

// Plain thread_local bools: set and read only by their own thread, and no
// constructor, so the wrappers may run before anything is initialised.
thread_local bool inScriptCode = false;
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocatorCalls{0};
std::atomic<uint64_t> lockCalls{0};

void Enter() { inScriptCode = true; }
void Leave() { inScriptCode = false; }

inline void CountAllocatorCall() {
    if (inScriptCode && counting.load(std::memory_order_relaxed))
        allocatorCalls.fetch_add(1, std::memory_order_relaxed);
}
inline void CountLockCall() {
    if (inScriptCode && counting.load(std::memory_order_relaxed)) lockCalls.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a lock function, looked up once. dlsym takes no
// lock of ours and allocates through __libc_malloc, so it cannot recurse.
template <typename Function>
Function Next(std::atomic<Function>& cache, const char* name) {
    Function function = cache.load(std::memory_order_acquire);
    if (function == nullptr) {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

}  // namespace

void Start() {
    allocatorCalls = 0;
    lockCalls = 0;
    counting = true;
    hook::ObserveScriptCode(Enter, Leave);
}

Counts Stop() {
    hook::ObserveScriptCode(nullptr, nullptr);
    counting = false;
    return {allocatorCalls.load(), lockCalls.load()};
}

}  // namespace script_cost

using script_cost::CountAllocatorCall;
using script_cost::CountLockCall;

extern "C" {

void* malloc(size_t size) {
    CountAllocatorCall();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    CountAllocatorCall();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    CountAllocatorCall();
    return __libc_realloc(block, size);
}
void free(void* block) {
    CountAllocatorCall();
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) {
    CountAllocatorCall();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    CountAllocatorCall();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
    CountAllocatorCall();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    *block = __libc_memalign(alignment, size);
    return *block != nullptr || size == 0 ? 0 : 12;  // ENOMEM
}

#define SKYLOOM_COUNTED_LOCK(name, type)                  \
    int name(type* lock) {                                \
        static std::atomic<int (*)(type*)> next{nullptr}; \
        CountLockCall();                                  \
        return script_cost::Next(next, #name)(lock);      \
    }
SKYLOOM_COUNTED_LOCK(pthread_mutex_lock, pthread_mutex_t)
SKYLOOM_COUNTED_LOCK(pthread_mutex_trylock, pthread_mutex_t)
SKYLOOM_COUNTED_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
SKYLOOM_COUNTED_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
SKYLOOM_COUNTED_LOCK(pthread_rwlock_tryrdlock, pthread_rwlock_t)
SKYLOOM_COUNTED_LOCK(pthread_rwlock_trywrlock, pthread_rwlock_t)
SKYLOOM_COUNTED_LOCK(pthread_spin_lock, pthread_spinlock_t)
#undef SKYLOOM_COUNTED_LOCK

}  // extern "C"
