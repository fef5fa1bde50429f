// Time per pass of each kind, by Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Registers one benchmark per pass kind, each run `repetitions` times for
// at least minSeconds, reporting the aggregates only.
void RegisterPassBenchmarks(double minSeconds, int repetitions);

// Keeps the median time per pass of each benchmark, in microseconds.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;
    std::map<std::string, double> medians;
};
