// Time per pass of each kind, by Google Benchmark.
#include "pass_timing.h"

#include "pass_scenarios.h"

namespace {

void RunPasses(benchmark::State& state, PassKind kind) {
    PassScenario scenario(kind);
    for (auto _ : state) {
        if (scenario.NeedsUpkeep()) {
            state.PauseTiming();
            scenario.Upkeep();
            state.ResumeTiming();
        }
        scenario.Pass();
    }
}

}  // namespace

// Repetitions of all kinds are best interleaved in random order
// (--benchmark_enable_random_interleaving), so that a change in the
// machine's other load falls on every kind alike rather than on whichever
// ran at the time.
void RegisterPassBenchmarks(double minSeconds, int repetitions) {
    for (const PassKindFacts& facts : kPassKinds)
        benchmark::RegisterBenchmark(facts.name, RunPasses, facts.kind)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(minSeconds)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
}

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs)
        if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
}
