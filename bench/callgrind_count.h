// Instructions of the plug-in's own code per pass, counted by callgrind:
// the program runs itself under valgrind, which counts only the passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "pass_scenarios.h"

// Warm-up passes before the counts are zeroed.
inline constexpr int kCallgrindWarmUpPasses = 20;

// In the program under callgrind (--instr-atstart=no): the kind's passes,
// instrumented, zeroed after the warm-up and dumped as "passes".
void CallgrindPasses(PassKind kind, int passes);

// Runs this program under callgrind for `passes` passes of the kind, in a
// scratch folder dir, and returns the instructions per pass of the plug-in's
// own code (its functions, from the sources under plugin/, with what they
// inline); -1 when valgrind could not run it.
double PluginInstructionsPerPass(PassKind kind, int passes, const std::filesystem::path& dir);

// The self cost (instructions) of every function whose source file's path
// starts with directory, from a callgrind output file; what the compiler
// inlined into such a function counts as its own.
uint64_t SelfInstructions(std::istream& callgrindOutput, const std::string& directory);
