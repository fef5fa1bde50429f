// Counts what the scripts' own code asks of the allocator and of locks,
// leaving out the script hook's work done for them (native calls, waits).
// Linking script_cost.cpp into a program replaces the C allocator and the
// pthread lock functions of the whole process with counting wrappers; not
// for sanitizer builds, whose runtimes replace the same functions.
#pragma once

#include <cstdint>

namespace script_cost {

struct Counts {
    uint64_t allocatorCalls = 0;  // malloc, calloc, realloc, free and the aligned ones
    uint64_t lockCalls = 0;       // pthread mutex, read-write and spin locks, tries included
};

// Starts counting on script threads (through hook::ObserveScriptCode) from zero.
void Start();
// Stops counting and returns what was counted since Start.
Counts Stop();

}  // namespace script_cost
