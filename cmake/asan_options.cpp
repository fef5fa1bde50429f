// Run-time options of every program built with AddressSanitizer, compiled
// into each, so that tests, scripts and a modder's own runs all get them.
//
// intercept_tls_get_addr=0 works around a fault of the sanitizer runtimes we
// build with (seen in GCC 12's libasan and clang 14's compiler-rt; reported
// for the runtimes of GCC up to 13 and LLVM up to 16). Their __tls_get_addr interceptor
// takes a dynamic TLS block that starts 16 bytes into a page for one laid out
// by glibc 2.19's allocator, and reads the two words before it as the block's
// start and size. Since glibc 2.25 such blocks come from malloc, so those
// words are the allocator's own chunk header, and the leak checker at exit
// scans a made-up range (say 0x2cd to 0x10000013cf) and crashes ("Tracer
// caught signal 11"). skyloom-sim meets it when libgnutls' destructor, run
// as the plug-in is unloaded, first touches its thread-local state on the
// main thread: about one exit in 130. With the interceptor off the leak
// checker still finds dynamic TLS blocks through each thread's vector of
// them, so it misses no leak (tests/sanitizer/planted_leaks.cpp holds it to
// that). Drop this once the toolchain's runtime no longer has the fault.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
