// skyloom-bench: what a frame of the plug-in costs, in figures anyone can
// reproduce (scripts/bench.sh). Modes:
//   skyloom-bench [benchmark flags]           Google Benchmark: time per pass of each kind
//   skyloom-bench --counts N                  allocator and lock calls per pass, N passes a kind
//   skyloom-bench --callgrind-passes KIND N   under callgrind: N passes between a zero and a dump
//   skyloom-bench --stalled ROUNDS FRAMES     pass times with 8 fetches held open and with none
//   skyloom-bench --report                    all of it, as one table
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_api.h"
#include "os_control.h"
#include "pass_scenarios.h"
#include "script_cost.h"
#include "weather_service.h"

namespace fs = std::filesystem;

namespace {

// Nothing the benchmarks start may reach the real service.
constexpr char kClosedPort[] = "http://127.0.0.1:9";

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

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "skyloom-bench: %s\n", message.c_str());
    std::exit(1);
}

// --- allocator and lock calls ---------------------------------------------

script_cost::Counts CountPasses(PassKind kind, int passes) {
    PassScenario scenario(kind);
    script_cost::Counts total;
    script_cost::Start();
    for (int i = 0; i < passes; ++i) {
        if (scenario.NeedsUpkeep()) {
            script_cost::Counts part = script_cost::Stop();
            total.allocatorCalls += part.allocatorCalls;
            total.lockCalls += part.lockCalls;
            scenario.Upkeep();
            script_cost::Start();
        }
        scenario.Pass();
    }
    script_cost::Counts part = script_cost::Stop();
    total.allocatorCalls += part.allocatorCalls;
    total.lockCalls += part.lockCalls;
    return total;
}

// --- callgrind --------------------------------------------------------------

// Runs under callgrind with --instr-atstart=no: only the passes are
// instrumented and dumped. Costs are zeroed and dumped for all threads at once.
void CallgrindPasses(PassKind kind, int passes) {
    PassScenario scenario(kind);
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < 20; ++i) scenario.Pass();  // warm: lazy binding, caches
    if (passes + 20 >= PassScenario::kPassesBetweenUpkeep) Fail("too many passes for one callgrind run");
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < passes; ++i) scenario.Pass();
    CALLGRIND_DUMP_STATS_AT("passes");
    CALLGRIND_STOP_INSTRUMENTATION;
}

// The self cost (instructions) of every function in objects whose path ends
// in objectSuffix, from a callgrind output file. The format compresses
// names to "(id)" after their first use; the cost line after "calls=" is
// the callee's inclusive cost and is not the caller's own.
uint64_t SelfInstructions(const fs::path& file, const std::string& objectSuffix) {
    std::ifstream in(file);
    std::map<std::string, std::string> objects;  // "(id)" to path, shared by ob= and cob=
    auto objectName = [&](const std::string& symbol) {
        std::string id = symbol.substr(0, symbol.find(' '));
        if (symbol.find(' ') != std::string::npos) objects[id] = symbol.substr(symbol.find(' ') + 1);
        return objects.count(id) ? objects[id] : symbol;
    };
    bool inObject = false, skipNext = false;
    uint64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ob=", 0) == 0) {
            std::string name = objectName(line.substr(3));
            inObject = name.size() >= objectSuffix.size() &&
                       name.compare(name.size() - objectSuffix.size(), objectSuffix.size(), objectSuffix) == 0;
        } else if (line.rfind("cob=", 0) == 0) {
            objectName(line.substr(4));
        } else if (line.rfind("calls=", 0) == 0) {
            skipNext = true;
        } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                                     line[0] == '-' || line[0] == '*')) {
            if (skipNext) {
                skipNext = false;
                continue;
            }
            std::istringstream fields(line);
            std::string position;
            uint64_t instructions = 0;
            if (inObject && fields >> position >> instructions) total += instructions;
        }
    }
    return total;
}

// Instructions of the plug-in's own code per pass, from a callgrind run of
// this program; -1 when valgrind is not there.
double PluginInstructionsPerPass(PassKind kind, int passes, const fs::path& dir) {
    fs::create_directories(dir);
    std::string self = fs::read_symlink("/proc/self/exe");
    std::string outFile = (dir / "callgrind.out").string();
    pid_t child = fork();
    if (child == 0) {
        std::string out = "--callgrind-out-file=" + outFile;
        std::string count = std::to_string(passes);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        execlp("valgrind", "valgrind", "--tool=callgrind", "--instr-atstart=no", out.c_str(), self.c_str(),
               "--callgrind-passes", PassKindName(kind), count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // The dump the passes asked for, named after the output file.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Client Request: passes") == std::string::npos) continue;
        double perPass = static_cast<double>(SelfInstructions(entry.path(), "/Skyloom.so")) / passes;
        fs::remove_all(dir);
        return perPass;
    }
    return -1;
}

// --- Google Benchmark -------------------------------------------------------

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

// Repetitions of all kinds are interleaved in random order (see
// Report), so that a change in the machine's other load falls on every
// kind alike rather than on whichever ran at the time.
void RegisterPassBenchmarks() {
    for (PassKind kind : kAllPassKinds)
        benchmark::RegisterBenchmark(PassKindName(kind), RunPasses, kind)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
}

// Keeps the median time per pass of each benchmark, in microseconds.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

// --- frames with stalled fetches -------------------------------------------

struct PassTimes {
    std::vector<double> microseconds;
    double Quantile(double q) const {
        std::vector<double> sorted = microseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
    }
    double Max() const { return *std::max_element(microseconds.begin(), microseconds.end()); }
};

// Frame: RunFrame as the host sees it, the stand-in's hand-over to the
// script's thread and back included. Pass: from the script's resumption to
// its scriptWait, on its own thread, natives included; what the game's
// main thread would spend, where the script runs on a fiber of it.
struct StalledFigures {
    PassTimes noneFrame, stalledFrame, nonePass, stalledPass;
    // Passes in which the script's thread gave up the processor of its own
    // accord (waited for something), as opposed to being preempted.
    uint64_t noneBlocked = 0, stalledBlocked = 0;
    bool realTime = false;
};

// The span of a script's code within a frame, from hook::ObserveScriptCode:
// the first enter (the resumption) to the last leave (scriptWait).
// The thread's voluntary context switches are counted alongside: a pass
// that waits on a lock, a condition or a socket makes one; preemption does not.
namespace pass_span {
std::atomic<bool> started{false};
std::atomic<int64_t> first{0}, last{0};
std::atomic<long> switchesAtFirst{0}, switchesAtLast{0};
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
void Enter() {
    if (started.exchange(true, std::memory_order_relaxed)) return;
    switchesAtFirst.store(VoluntarySwitches(), std::memory_order_relaxed);
    first.store(Now(), std::memory_order_relaxed);
}
void Leave() {
    last.store(Now(), std::memory_order_relaxed);
    switchesAtLast.store(VoluntarySwitches(), std::memory_order_relaxed);
}
}  // namespace pass_span

// Idle passes in real time, one every 5 ms, in rounds: frames with no fetch
// in flight, then 8 fetches started and held unanswered by a local service,
// frames again, then the fetches let go. Rounds alternate so that the
// machine's other load falls on both alike.
StalledFigures StalledFetchFrames(int rounds, int framesPerRound) {
    // The worst pass on a shared machine is whatever the scheduler did to
    // it. Real-time priority, when allowed, keeps other programs from
    // preempting the frames; every thread started from here inherits it
    // (the script's, the workers', the service's), and all of them sleep
    // most of the time. It ends with the program.
    sched_param priority{};
    priority.sched_priority = 1;
    bool realTime = sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    loopback::Server service([&](const loopback::Request&) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return !holding; });
        return weather_service::WeatherReply(500);
    });
    SkyloomOsRouteHttpThrough(kClosedPort);
    PassScenario scenario(PassKind::kIdle);
    // From here on every fetch goes to the service. Workers read the
    // variable when they connect, some time after they start.
    SkyloomOsRouteHttpThrough(service.ProxyUrl().c_str());
    StalledFigures figures;
    auto frames = [&](PassTimes& frameTimes, PassTimes& passTimes, uint64_t& blocked) {
        hook::ObserveScriptCode(pass_span::Enter, pass_span::Leave);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < framesPerRound; ++i) {
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
            pass_span::started = false;
            auto start = std::chrono::steady_clock::now();
            scenario.Pass();
            std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            frameTimes.microseconds.push_back(took.count());
            passTimes.microseconds.push_back(static_cast<double>(pass_span::last - pass_span::first) / 1000.0);
            if (pass_span::switchesAtLast != pass_span::switchesAtFirst) ++blocked;
            if (scenario.NeedsUpkeep()) hook::ResetRecords();
        }
        hook::ObserveScriptCode(nullptr, nullptr);
    };
    size_t requests = 0;
    for (int round = 0; round < rounds; ++round) {
        frames(figures.noneFrame, figures.nonePass, figures.noneBlocked);
        {
            std::lock_guard<std::mutex> lock(mutex);
            holding = true;
        }
        // A fetch falls due every 60 s of tick time: eight frames a minute apart.
        for (int i = 0; i < 8; ++i) scenario.FrameAfter(60000);
        requests += 8;
        for (int i = 0; i < 500 && service.Requests().size() < requests; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (service.Requests().size() != requests || SkyloomOsRunningThreads() != 8)
            Fail("the eight fetches did not all reach the service");
        frames(figures.stalledFrame, figures.stalledPass, figures.stalledBlocked);
        if (SkyloomOsRunningThreads() != 8) Fail("a held fetch ended early");
        {
            std::lock_guard<std::mutex> lock(mutex);
            holding = false;
        }
        released.notify_all();
        if (!SkyloomOsWaitForThreads(10000)) Fail("a fetch did not end once its reply came");
        scenario.Upkeep();
    }
    SkyloomOsRouteHttpThrough(kClosedPort);
    figures.realTime = realTime;
    return figures;
}

void PrintStalled(const StalledFigures& figures) {
    std::printf("\nReal-time idle frames, one every 5 ms, microseconds (%zu frames each; %s)\n",
                figures.noneFrame.microseconds.size(),
                figures.realTime ? "at real-time priority" : "at normal priority: maxima include preemption");
    std::printf("  %-44s %10s %10s %10s\n", "", "median", "p99", "max");
    auto row = [](const char* name, const PassTimes& times) {
        std::printf("  %-44s %10.1f %10.1f %10.1f\n", name, times.Quantile(0.5), times.Quantile(0.99), times.Max());
    };
    row("pass, no fetch in flight", figures.nonePass);
    row("pass, 8 fetches held open", figures.stalledPass);
    row("frame with hand-over, no fetch in flight", figures.noneFrame);
    row("frame with hand-over, 8 fetches held open", figures.stalledFrame);
    std::printf("  passes that waited for anything: %llu with no fetch in flight, %llu with 8 held open\n",
                static_cast<unsigned long long>(figures.noneBlocked),
                static_cast<unsigned long long>(figures.stalledBlocked));
    std::printf("  worst pass with stalled fetches / without: %.2fx (frames: %.2fx)\n",
                figures.stalledPass.Max() / figures.nonePass.Max(),
                figures.stalledFrame.Max() / figures.noneFrame.Max());
}

// --- the whole report -------------------------------------------------------

int Report() {
    constexpr int kCountedPasses = 10000, kCallgrindPasses = 300;
    fs::path scratch = fs::temp_directory_path() / ("skyloom-bench-" + std::to_string(getpid()));
    Scratch().push_back(scratch);

    std::map<PassKind, double> instructions;
    for (PassKind kind : kAllPassKinds)
        if (kind != PassKind::kEmptyScript)
            instructions[kind] = PluginInstructionsPerPass(kind, kCallgrindPasses, scratch / "callgrind");

    std::map<PassKind, script_cost::Counts> counts;
    for (PassKind kind : kAllPassKinds) counts[kind] = CountPasses(kind, kCountedPasses);

    char program[] = "skyloom-bench";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char* benchmarkArgs[] = {program, interleave, nullptr};
    int benchmarkArgCount = 2;
    benchmark::Initialize(&benchmarkArgCount, benchmarkArgs);
    RegisterPassBenchmarks();
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    double emptyPass = collector.medians[PassKindName(PassKind::kEmptyScript)];

    std::printf("Skyloom: cost of one pass of the plug-in, by kind\n");
    std::printf("  instructions: the plug-in's own code under callgrind (%d passes; the same on every run)\n",
                kCallgrindPasses);
    std::printf("  allocator and lock calls: made by the plug-in's code on the script's thread (%d passes)\n",
                kCountedPasses);
    std::printf("  time: Google Benchmark, median of 9 interleaved repetitions, per frame (the stand-in\n");
    std::printf("        hook's hand-over to the script's thread included),\n");
    std::printf("        and as a ratio to an empty script's frame measured in the same run\n\n");
    std::printf("  %-16s %14s %12s %10s %12s %10s\n", "pass", "instructions", "allocator", "locks", "time (us)",
                "ratio");
    for (PassKind kind : kAllPassKinds) {
        const script_cost::Counts& c = counts[kind];
        double time = collector.medians[PassKindName(kind)];
        char instr[32] = "-";
        if (kind != PassKind::kEmptyScript)
            std::snprintf(instr, sizeof instr, instructions[kind] < 0 ? "n/a" : "%.1f", instructions[kind]);
        std::printf("  %-16s %14s %12.2f %10.2f %12.2f %9.2fx\n", PassKindName(kind), instr,
                    static_cast<double>(c.allocatorCalls) / kCountedPasses,
                    static_cast<double>(c.lockCalls) / kCountedPasses, time, time / emptyPass);
    }

    PrintStalled(StalledFetchFrames(5, 600));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SkyloomOsRouteHttpThrough(kClosedPort);
    // The plug-in reads Skyloom.xml from, and logs to, a directory of its own.
    fs::path workDir = fs::temp_directory_path() / ("skyloom-bench-work-" + std::to_string(getpid()));
    fs::create_directories(workDir);
    Scratch().push_back(workDir);
    std::atexit(RemoveScratch);
    fs::current_path(workDir);

    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    PassKind kind{};
    if (args.size() == 1 && args[0] == "--report") {
        status = Report();
    } else if (args.size() == 2 && args[0] == "--counts") {
        int passes = std::stoi(args[1]);
        for (PassKind each : kAllPassKinds) {
            script_cost::Counts c = CountPasses(each, passes);
            std::printf("%-16s allocator %.2f  locks %.2f per pass\n", PassKindName(each),
                        static_cast<double>(c.allocatorCalls) / passes, static_cast<double>(c.lockCalls) / passes);
        }
    } else if (args.size() == 3 && args[0] == "--callgrind-passes" && ParsePassKind(args[1], &kind)) {
        CallgrindPasses(kind, std::stoi(args[2]));
    } else if (args.size() == 3 && args[0] == "--stalled") {
        PrintStalled(StalledFetchFrames(std::stoi(args[1]), std::stoi(args[2])));
    } else if (!args.empty() && args[0].rfind("--benchmark", 0) != 0) {
        std::fprintf(stderr,
                     "usage: skyloom-bench [--benchmark_...] | --report | --counts N | --callgrind-passes KIND N | "
                     "--stalled ROUNDS FRAMES\n");
        status = 2;
    } else {
        benchmark::Initialize(&argc, argv);
        RegisterPassBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
    }
    return status;
}
