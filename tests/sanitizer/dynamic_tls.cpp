// A library with thread-local storage of its own: loaded with dlopen, its
// block of each thread is dynamic TLS, made by glibc on the thread's first use.
thread_local void* held = nullptr;

// Keeps block in the calling thread's dynamic TLS, and nowhere else.
extern "C" __attribute__((visibility("default"))) void HoldInDynamicTls(void* block) { held = block; }
