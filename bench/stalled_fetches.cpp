// Frames while fetches hang on a server that does not answer, beside frames
// with none in flight.
#include "stalled_fetches.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "control/fetch_schedule.h"
#include "control/status_text.h"
#include "host_api.h"
#include "os_control.h"
#include "pass_scenarios.h"
#include "service_route.h"
#include "virtual_time.h"
#include "weather_service.h"

namespace {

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

}  // namespace

double PassTimes::Quantile(double q) const {
    std::vector<double> sorted = microseconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

double PassTimes::Max() const { return *std::max_element(microseconds.begin(), microseconds.end()); }

// Rounds alternate so that the machine's other load falls on both alike.
StalledFigures StalledFetchFrames(int rounds, int framesPerRound) {
    // The worst pass on a shared machine is whatever the scheduler did to
    // it. Real-time priority, when allowed, keeps other programs from
    // preempting the frames; every thread started from here inherits it
    // (the script's, the workers', the service's), and all of them sleep
    // most of the time. It ends with the program.
    sched_param priority{};
    priority.sched_priority = 1;
    bool realTime = sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
    loopback::Server service([](const loopback::Request&) { return weather_service::WeatherReply(500); });
    SkyloomOsRouteHttpThrough(kClosedPort);
    PassScenario scenario(PassKind::kIdle);
    // From here on every fetch goes to the service. Workers read the
    // variable when they connect, some time after they start.
    RouteThroughService(service);
    StalledFigures figures;
    figures.held = kMaxLiveWorkers;
    auto frames = [&](PassTimes& frameTimes, PassTimes& passTimes, uint64_t& blocked) {
        hook::ObserveScriptCode(pass_span::Enter, pass_span::Leave);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < framesPerRound; ++i) {
            next += std::chrono::milliseconds(kPollIntervalMs);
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
    for (int round = 0; round < rounds; ++round) {
        frames(figures.noneFrame, figures.nonePass, figures.noneBlocked);
        service.HoldAnswers();
        // The chord that switches the plug-in on starts a fetch at once: off
        // and on as many times as workers may live takes a few virtual ms,
        // far inside the download's time-outs, which count on the same tick
        // (a fetch period between starts would time the held ones out).
        for (int i = 0; i < kMaxLiveWorkers; ++i) scenario.SwitchOffAndOn();
        // The tick moves on only once every fetch waits on the held service,
        // so that none can take a slow start for a silent server.
        WaitUntilSilenced(service, kMaxLiveWorkers);
        if (SkyloomOsRunningThreads() != kMaxLiveWorkers) BenchFailure("the fetches held open are not all running");
        scenario.FrameAfter(kStatusTextMs);  // the status text gone: idle passes again
        frames(figures.stalledFrame, figures.stalledPass, figures.stalledBlocked);
        if (SkyloomOsRunningThreads() != kMaxLiveWorkers) BenchFailure("a held fetch ended early");
        service.ReleaseAnswers();
        if (!SkyloomOsWaitForThreads(10000)) BenchFailure("a fetch did not end once its reply came");
        scenario.Upkeep();
    }
    SkyloomOsRouteHttpThrough(kClosedPort);
    figures.realTime = realTime;
    return figures;
}

void PrintStalled(const StalledFigures& figures) {
    std::printf("\nReal-time idle frames, one every %u ms, microseconds (%zu frames each; %s)\n", kPollIntervalMs,
                figures.noneFrame.microseconds.size(),
                figures.realTime ? "at real-time priority" : "at normal priority: maxima include preemption");
    std::printf("  %-44s %10s %10s %10s\n", "", "median", "p99", "max");
    auto row = [](const std::string& name, const PassTimes& times) {
        std::printf("  %-44s %10.1f %10.1f %10.1f\n", name.c_str(), times.Quantile(0.5), times.Quantile(0.99),
                    times.Max());
    };
    const std::string held = std::to_string(figures.held) + " fetches held open";
    row("pass, no fetch in flight", figures.nonePass);
    row("pass, " + held, figures.stalledPass);
    row("frame with hand-over, no fetch in flight", figures.noneFrame);
    row("frame with hand-over, " + held, figures.stalledFrame);
    std::printf("  passes that waited for anything: %llu with no fetch in flight, %llu with %s\n",
                static_cast<unsigned long long>(figures.noneBlocked),
                static_cast<unsigned long long>(figures.stalledBlocked), held.c_str());
    std::printf("  worst pass with stalled fetches / without: %.2fx (frames: %.2fx)\n",
                figures.stalledPass.Max() / figures.nonePass.Max(),
                figures.stalledFrame.Max() / figures.noneFrame.Max());
}
