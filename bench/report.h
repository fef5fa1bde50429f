// The whole of skyloom-bench's figures as one table.
#pragma once

#include <filesystem>

// How much each figure measures.
struct ReportSize {
    int callgrindPasses;
    int countedPasses;
    double benchmarkMinSeconds;
    int benchmarkRepetitions;
    int stalledRounds;
    int stalledFrames;
};

// What scripts/bench.sh prints.
inline constexpr ReportSize kFullReport = {300, 10000, 0.2, 9, 5, 600};
// Every figure of every kind measured briefly, as the tests run it: the
// figures mean little, but each must have been measured.
inline constexpr ReportSize kBriefReport = {10, 50, 0.001, 2, 1, 20};

// Prints the table; scratch is a folder for callgrind's output. With
// `strict`, fails (returns 1) when a figure could not be measured or counts
// nothing where something must be counted.
int Report(const ReportSize& size, const std::filesystem::path& scratch, bool strict);
