// skyloom-bench: what a frame of the plug-in costs, in figures anyone can
// reproduce (scripts/bench.sh). Modes:
//   skyloom-bench [benchmark flags]           Google Benchmark: time per pass of each kind
//   skyloom-bench --counts N                  allocator and lock calls per pass, N passes a kind
//   skyloom-bench --callgrind-passes KIND N   under callgrind: N passes between a zero and a dump
//   skyloom-bench --stalled ROUNDS FRAMES     pass times with fetches held open and with none
//   skyloom-bench --report                    all of it, as one table
//   skyloom-bench --brief                     all of it, briefly; fails when a figure is missing
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "call_counts.h"
#include "callgrind_count.h"
#include "os_control.h"
#include "pass_timing.h"
#include "report.h"
#include "stalled_fetches.h"

namespace fs = std::filesystem;

namespace {

// The directories this run made, removed at exit, a failed run's too.
std::vector<fs::path>& Scratch() {
    static std::vector<fs::path> paths;
    return paths;
}

void RemoveScratch() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    for (const fs::path& path : Scratch()) fs::remove_all(path, ignored);
}

fs::path NewScratch(const std::string& name) {
    fs::path path = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::create_directories(path);
    Scratch().push_back(path);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    SkyloomOsRouteHttpThrough(kClosedPort);
    std::atexit(RemoveScratch);
    // The plug-in reads Skyloom.xml from, and logs to, a directory of its own.
    fs::current_path(NewScratch("skyloom-bench-work"));

    std::vector<std::string> args(argv + 1, argv + argc);
    PassKind kind{};
    if (args.size() == 1 && (args[0] == "--report" || args[0] == "--brief")) {
        bool brief = args[0] == "--brief";
        return Report(brief ? kBriefReport : kFullReport, NewScratch("skyloom-bench") / "callgrind", brief);
    }
    if (args.size() == 2 && args[0] == "--counts") {
        int passes = std::stoi(args[1]);
        for (const PassKindFacts& facts : kPassKinds) {
            script_cost::Counts c = CountPasses(facts.kind, passes);
            std::printf("%-16s allocator %.2f  locks %.2f per pass\n", facts.name,
                        static_cast<double>(c.allocatorCalls) / passes, static_cast<double>(c.lockCalls) / passes);
        }
        return 0;
    }
    if (args.size() == 3 && args[0] == "--callgrind-passes" && ParsePassKind(args[1], &kind)) {
        CallgrindPasses(kind, std::stoi(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[0] == "--stalled") {
        PrintStalled(StalledFetchFrames(std::stoi(args[1]), std::stoi(args[2])));
        return 0;
    }
    if (!args.empty() && args[0].rfind("--benchmark", 0) != 0) {
        std::fprintf(stderr,
                     "usage: skyloom-bench [--benchmark_...] | --report | --brief | --counts N | "
                     "--callgrind-passes KIND N | --stalled ROUNDS FRAMES\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    RegisterPassBenchmarks(0.2, 9);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
