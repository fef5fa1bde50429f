// The whole of skyloom-bench's figures as one table.
#include "report.h"

#include <cstdio>
#include <map>

#include "call_counts.h"
#include "callgrind_count.h"
#include "pass_timing.h"
#include "stalled_fetches.h"

// Gathers its figures in a fixed order, each stage finishing before the next starts: a callgrind
// child per kind, then the counted passes, then Google Benchmark. The table prints only once all
// three are in, and the stalled-fetch table follows it.
int Report(const ReportSize& size, const std::filesystem::path& scratch, bool strict) {
    std::map<PassKind, double> instructions;
    // The empty script runs none of the plug-in's code, so it gets no callgrind run, and its row
    // shows "-".
    for (const PassKindFacts& facts : kPassKinds)
        if (facts.kind != PassKind::kEmptyScript)
            instructions[facts.kind] = PluginInstructionsPerPass(facts.kind, size.callgrindPasses, scratch);

    std::map<PassKind, script_cost::Counts> counts;
    for (const PassKindFacts& facts : kPassKinds) counts[facts.kind] = CountPasses(facts.kind, size.countedPasses);

    // benchmark::Initialize wants a writable argc and argv, so these arrays stand in for a command
    // line that turns interleaving on. The final nullptr matches a real argv.
    char program[] = "skyloom-bench";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char* benchmarkArgs[] = {program, interleave, nullptr};
    int benchmarkArgCount = 2;
    benchmark::Initialize(&benchmarkArgCount, benchmarkArgs);
    RegisterPassBenchmarks(size.benchmarkMinSeconds, size.benchmarkRepetitions);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // A kind that reported no median reads back as 0 through the map's default.
    double emptyPass = collector.medians[PassKindName(PassKind::kEmptyScript)];

    std::printf("Skyloom: cost of one pass of the plug-in, by kind\n");
    std::printf("  instructions: the plug-in's own code under callgrind (%d passes; the same on every run)\n",
                size.callgrindPasses);
    std::printf("  allocator and lock calls: made by the plug-in's code on the script's thread (%d passes)\n",
                size.countedPasses);
    std::printf("  time: Google Benchmark, median of %d interleaved repetitions, per frame (the stand-in\n",
                size.benchmarkRepetitions);
    std::printf("        hook's hand-over to the script's thread included),\n");
    std::printf("        and as a ratio to an empty script's frame measured in the same run\n\n");
    std::printf("  %-16s %14s %12s %10s %12s %10s\n", "pass", "instructions", "allocator", "locks", "time (us)",
                "ratio");
    // A figure is missing when its time is 0 or less, or its instruction count is -1 (valgrind
    // failed) or 0 (nothing under the plug-in's sources was counted).
    int missing = 0;
    for (const PassKindFacts& facts : kPassKinds) {
        const script_cost::Counts& c = counts[facts.kind];
        double time = collector.medians[facts.name];
        if (time <= 0) ++missing;
        char instr[32] = "-";
        if (facts.kind != PassKind::kEmptyScript) {
            double perPass = instructions[facts.kind];
            std::snprintf(instr, sizeof instr, perPass < 0 ? "n/a" : "%.1f", perPass);
            if (perPass <= 0) ++missing;
        }
        // Counts are totals over countedPasses: for example, 120 allocator calls over 50 passes
        // prints 2.40.
        std::printf("  %-16s %14s %12.2f %10.2f %12.2f %9.2fx\n", facts.name, instr,
                    static_cast<double>(c.allocatorCalls) / size.countedPasses,
                    static_cast<double>(c.lockCalls) / size.countedPasses, time, time / emptyPass);
    }
    // A pass that logs and posts allocates: if none is counted, the counting is broken.
    if (counts[PassKind::kApplyLogged].allocatorCalls == 0) ++missing;

    PrintStalled(StalledFetchFrames(size.stalledRounds, size.stalledFrames));
    // Without strict, gaps still print but the run returns 0. The stalled figures never count as
    // missing.
    if (strict && missing > 0) {
        std::fprintf(stderr, "skyloom-bench: %d figures were not measured or counted nothing\n", missing);
        return 1;
    }
    return 0;
}
