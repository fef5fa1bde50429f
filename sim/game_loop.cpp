// The frame loop, in virtual or real time.
#include "game_loop.h"

#include <chrono>
#include <set>
#include <thread>

#include "game_clock.h"
#include "host_api.h"
#include "os.h"

namespace sim {
namespace {

// How long a frame waits in virtual time for a fetch from a service outside
// skyloom-sim to finish; a service that does not answer must not stop the game.
constexpr uint32_t kWorkerWaitMs = 5000;

// Waits for the fetch workers after a frame in virtual time; false when it
// gave up. The embedded service always answers, so a fetch to it is waited
// for however slow the machine: giving up would let the tick run past an
// answer on its way, and a slow machine would see a time-out that a fast one
// does not. A service elsewhere may be silent, and is waited for no longer
// than kWorkerWaitMs of real time.
bool WaitForFetches(const Options& options, const std::atomic<bool>& interrupted) {
    if (options.service != ServiceMode::Embedded) return os::WaitForWorkers(kWorkerWaitMs);
    // An interrupt ends the run at the next frame, which waits no more.
    while (!os::WaitForWorkers(100) && !interrupted.load()) {
    }
    return true;
}

class Events {
public:
    explicit Events(const Options& options) : options_(options) {}

    // Everything due by gameMs, before the frame at that time runs.
    void ApplyDue(const Moment& now, PlayerView& view) {
        for (; nextKey_ < options_.keys.size() && options_.keys[nextKey_].atMs <= now.ms; ++nextKey_) {
            const KeyEvent& key = options_.keys[nextKey_];
            os::SetKey(key.vKey, key.down);
            view.Key(now, key);
        }
        for (; nextWeather_ < options_.gameWeather.size() && options_.gameWeather[nextWeather_].atMs <= now.ms;
             ++nextWeather_) {
            const std::string& name = options_.gameWeather[nextWeather_].name;
            hook::EditWorld([&](hook::World& world) { world.nextWeather = name; });
            view.GameMovesOn(now, name);
        }
        ApplyMissions(now, view);
        ApplyRival(now, view);
    }

private:
    // Another script sets the weather at once, as the game's at-once native does.
    static void SetAtOnce(const std::string& name) {
        hook::EditWorld([&](hook::World& world) {
            world.persistentWeather = name;
            world.nextWeather = name;
            world.transitionTo.clear();
        });
    }

    // The mission flag as the spans say at now; a mission that starts sets its weather.
    void ApplyMissions(const Moment& now, PlayerView& view) {
        bool running = false;
        for (size_t i = 0; i < options_.missions.size(); ++i) {
            const MissionSpan& mission = options_.missions[i];
            if (now.ms < mission.fromMs || now.ms >= mission.toMs) continue;
            running = true;
            if (missionsStarted_.count(i) != 0) continue;
            missionsStarted_.insert(i);
            if (!mission.weather.empty()) SetAtOnce(mission.weather);
            view.MissionStarts(now, mission.weather);
        }
        if (running == missionFlag_) return;
        missionFlag_ = running;
        hook::EditWorld([&](hook::World& world) { world.missionFlag = running; });
        if (!running) view.MissionEnds(now);
    }

    // The rival's sets due by now, one a frame at most, as a script's would be.
    void ApplyRival(const Moment& now, PlayerView& view) {
        if (!options_.rival || now.ms < nextRivalMs_) return;
        const RivalWeather& rival = *options_.rival;
        if (nextRivalMs_ == 0 && rival.fromMs > 0) {
            nextRivalMs_ = rival.fromMs;
            if (now.ms < nextRivalMs_) return;
        }
        SetAtOnce(rival.name);
        view.RivalSets(now, rival.name, !rivalStarted_);
        rivalStarted_ = true;
        while (nextRivalMs_ <= now.ms) nextRivalMs_ += rival.everyMs;
    }

    const Options& options_;
    size_t nextKey_ = 0, nextWeather_ = 0;
    std::set<size_t> missionsStarted_;
    bool missionFlag_ = false;
    uint64_t nextRivalMs_ = 0;
    bool rivalStarted_ = false;
};

}  // namespace

uint32_t TickAt(const Options& options, uint64_t gameMs) {
    // The counter wraps as the real one does.
    return options.realtime ? os::Tick() : static_cast<uint32_t>(options.startTick + gameMs);
}

LoopEnd RunFrames(const Options& options, PlayerView& view, GameClock& clock, const std::atomic<bool>& interrupted) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    Events events(options);
    LoopEnd end;
    bool gaveUpWaiting = false;
    for (uint64_t frame = 0;; ++frame) {
        uint64_t ms = frame * options.frameMs;
        if (options.realtime) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms));
            ms = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
        }
        if (options.seconds && ms > *options.seconds * 1000) break;
        if (interrupted.load()) {
            end.interrupted = true;
            break;
        }
        clock.Set(ms);
        const uint32_t tick = TickAt(options, ms);
        if (!options.realtime) os::SetTick(tick);
        events.ApplyDue({ms, hook::FrameNumber() + 1, tick}, view);
        hook::RunFrame();
        Moment now{ms, hook::FrameNumber(), tick};
        end.gameMs = ms;
        ++end.frames;
        if (!options.realtime) {
            // Virtual time stands still until the fetch has its answer, and
            // only then is the frame looked at: every run with the same
            // options sees the same game, in the same order. A fetch that
            // outlasts the wait is waited for no more until it has ended, so
            // a silent service elsewhere cannot hold up the game.
            auto count = os::CountWorkers();
            if (gaveUpWaiting && count && count->running == 0) gaveUpWaiting = false;
            if (!gaveUpWaiting && !WaitForFetches(options, interrupted)) {
                gaveUpWaiting = true;
                view.Note(now, "a weather fetch is still running after 5 s; the game goes on without it");
            }
        }
        auto fault = view.Observe(now);
        if (fault) {
            end.fault = fault;
            break;
        }
        if (hook::LiveScripts() == 0) {
            view.Note(now, "the plug-in's script has ended; nothing more will happen");
            break;
        }
        if (options.realtime) std::fflush(stdout);
    }
    return end;
}

}  // namespace sim
