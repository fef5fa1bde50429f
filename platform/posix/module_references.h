// What the stand-in thread start (crt.cpp) and the kernel's module calls
// (kernel32.cpp) share: references on loaded libraries, and where a thread
// started by _beginthreadex goes when FreeLibraryAndExitThread ends it.
#pragma once

#include <csetjmp>

// The dlopen handle of the library that holds address, with one more
// reference; its load address (the module handle) goes to *base if given.
void* ReferenceLibrary(const void* address, void** base = nullptr);

// Drops that many references on library. Every drop goes through one lock:
// the system loader orders them with its own lock, which the thread
// sanitizer cannot see, and without ours it reports the last drop's
// destructors as racing with what a worker read before its own drop.
void DropLibrary(void* library, int references);

// The calling thread's way out: where FreeLibraryAndExitThread leaves the
// thread's procedure (null on a thread _beginthreadex did not start), and
// the library to release once no frame of that library is on the stack.
struct ThreadExit {
    std::jmp_buf* point = nullptr;
    void* release = nullptr;
};
ThreadExit& CurrentThreadExit();
