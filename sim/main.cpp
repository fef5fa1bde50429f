// skyloom-sim: runs the plug-in inside the simulated game and shows what a
// player would see. See Usage() in options.cpp for the command line.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game_clock.h"
#include "game_loop.h"
#include "host_api.h"
#include "options.h"
#include "os.h"
#include "player_view.h"
#include "running_service.h"
#include "trace.h"

namespace fs = std::filesystem;

namespace {

// When a worker has not ended by then, the process ends without it.
constexpr uint32_t kUnloadWaitMs = 5000;

// Set by the SIGINT handler and read by the frame loop, which ends the run at its next frame. It
// is atomic so the handler's store is seen by the loop's thread.
std::atomic<bool> interrupted{false};

// Only stores the flag. The loop does the stopping between frames, so a run ends at a frame
// boundary.
extern "C" void OnInterrupt(int) {
    interrupted.store(true);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// Status 1, which the usage footer gives for a run that cannot start.
int Fail(const std::string& message) {
    std::fprintf(stderr, "skyloom-sim: %s\n", message.c_str());
    return 1;
}

// An empty path stays empty, so later tests such as options.trace.empty() still see an option that
// was not given.
fs::path Absolute(const fs::path& path) { return path.empty() ? path : fs::absolute(path).lexically_normal(); }

// Sets the text of the settings' element name; false when it has none.
bool SetElement(std::string& settings, const std::string& name, const std::string& value) {
    // Only the first element of that name is changed. For "<A>1</A>" with value 0: from is 0, the
    // open tag is 3 long, to is 4, and 1 character at 3 is replaced, giving "<A>0</A>".
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t from = settings.find(open);
    // With no open tag, to stays npos without a second search, so one test covers a missing open
    // tag and a missing close tag.
    const size_t to = from == std::string::npos ? from : settings.find(close, from);
    if (to == std::string::npos) return false;
    settings.replace(from + open.size(), to - from - open.size(), value);
    return true;
}

// The folder holds a Skyloom.xml afterwards, or the reason it does not is returned.
std::string PrepareGameFolder(const sim::Options& options) {
    const fs::path sample = SKYLOOM_SAMPLE_SETTINGS;
    const fs::path dir = Absolute(options.dir);
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        if (!options.sampleSettings) return "the game folder " + dir.string() + " does not exist";
        // create_directories gives false with no error when the folder already exists, so only an
        // error set by the call fails here.
        if (!fs::create_directories(dir, error) && error) return "cannot make " + dir.string() + ": " + error.message();
    }
    // A Skyloom.xml already in the folder is kept as it is, even when --sample-setting changes
    // were given.
    if (fs::exists(dir / "Skyloom.xml", error)) return "";
    if (!options.sampleSettings)
        return "there is no Skyloom.xml in " + dir.string() + ", so the plug-in would have no settings.\n" +
               "The sample settings are " + sample.string() +
               ": copy that file there, or run again with --sample-settings.";
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fails when the stream is not good for a reason other than reaching its end, as when the
    // sample could not be opened.
    if (!in.good() && !in.eof()) return "cannot read the sample settings " + sample.string();
    std::string changed;
    // Each change must find its element; the first missing one returns before anything is written.
    // For SYNC_CLOCK=1, changed becomes ", with SYNC_CLOCK 1".
    for (const auto& [name, value] : options.sampleChanges) {
        if (!SetElement(text, name, value)) return "the sample settings " + sample.string() + " have no " + name;
        changed += (changed.empty() ? ", with " : ", ") + name + " " + value;
    }
    // Written only after every change applied, so a failed change leaves the folder without a
    // Skyloom.xml.
    std::ofstream out(dir / "Skyloom.xml", std::ios::binary);
    out << text;
    // The flush shows a failed open or write before the copy is reported.
    if (!out.flush()) return "cannot write the sample settings into " + dir.string();
    std::printf("skyloom-sim: copied the sample settings %s into the game folder%s\n", sample.string().c_str(),
                changed.c_str());
    return "";
}

std::string ServiceDescription(const sim::Options& options, const std::string& embeddedUrl) {
    // Live breaks out to the final return, which also covers any value that no case names.
    switch (options.service) {
        case sim::ServiceMode::Embedded:
            return "inside skyloom-sim at " + embeddedUrl +
                   "; every place's weather changes every 2 minutes of game time";
        case sim::ServiceMode::Proxy:
            return "through the HTTP proxy " + options.proxyUrl;
        case sim::ServiceMode::Live:
            break;
    }
    return "the real one, over the network";
}

// The seconds since 1970 of a local date and time, as the computer's time
// zone has it.
int64_t LocalSeconds(const sim::LocalTime& time) {
    std::tm local{};
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    // -1 lets mktime decide from the zone's rules whether daylight saving applies on that date, so
    // a summer date gets the summer offset.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// Game time for a sentence rather than a column.
std::string Duration(uint64_t ms) {
    std::string text = sim::GameClockText(ms);
    // Cuts the leading spaces that GameClockText writes for its columns.
    return text.substr(text.find_first_not_of(' '));
}

// Order matters. Paths are made absolute and the CA file is read before the game folder becomes
// the current directory. The service, the clocks and the world are set before the plug-in loads,
// so its first requests and reads already see them. The SIGINT handler goes in only after loading.
// Start-up failures return 1, a fault 3, and anything else 0.
int Run(sim::Options options) {
    // Without --plugin, the build beside the program is loaded, its name chosen by --diagnostic.
    if (options.plugin.empty()) options.plugin = os::ProgramDirectory() / os::PluginFileName(options.diagnostic);
    options.plugin = Absolute(options.plugin);
    options.trace = Absolute(options.trace);
    if (!fs::exists(options.plugin)) return Fail("there is no plug-in at " + options.plugin.string());
    if (std::string problem = PrepareGameFolder(options); !problem.empty()) return Fail(problem);
    // Read where the command was given, before the game folder becomes the current one.
    std::string trustedCa;
    if (!options.trustCa.empty()) {
        std::ifstream file(options.trustCa, std::ios::binary);
        trustedCa.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file || trustedCa.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
            return Fail("--trust-ca " + options.trustCa.string() + " holds no certificate (PEM) to read");
    }
    // From here on, relative paths resolve in the game folder, including the Skyloom.log named at
    // the end.
    fs::current_path(options.dir);
    std::printf("skyloom-sim: game folder %s\n", fs::current_path().string().c_str());

    sim::TraceWriter trace;
    std::string error;
    if (!options.trace.empty() && !trace.Open(options.trace, &error)) return Fail(error);

    // In real time the calendar starts at the wall clock; in virtual time it starts at
    // --start-time, read in the computer's zone.
    sim::GameClock clock(options.realtime ? static_cast<int64_t>(std::time(nullptr)) : LocalSeconds(options.startTime));
    sim::AnswerSource answers;
    std::string embeddedUrl;
    std::unique_ptr<sim::RunningService> service;
    if (options.service == sim::ServiceMode::Embedded) {
        service = sim::StartEmbeddedService(clock, {options.unknownLocations, options.utcOffset});
        // StartEmbeddedService returns null in the build without an embedded service.
        if (!service) return Fail("this build has no embedded weather service");
        embeddedUrl = service->ProxyUrl();
        os::RouteHttpThrough(embeddedUrl);
        // The lambda holds a reference to the local service pointer. That pointer lives until Run
        // returns, longer than the view that calls the lambda.
        answers = [&service] { return service->TakeAnswers(); };
    }
    if (options.service == sim::ServiceMode::Proxy) os::RouteHttpThrough(options.proxyUrl);
    if (!trustedCa.empty()) os::TrustTestCa(trustedCa);
    std::printf("skyloom-sim: weather service %s\n", ServiceDescription(options, embeddedUrl).c_str());

    if (options.realtime) {
        os::UseRealTime();
    } else {
        // The tick and the calendar are set before loading, so the plug-in's first reads already
        // see virtual time.
        os::SetTick(options.startTick);
        os::SetCalendar(clock.Calendar());
    }
    hook::EditWorld([&](hook::World& world) {
        if (options.playerHandle) {
            // The player's character is the one entity the game knows.
            world.playerHandle = *options.playerHandle;
            world.entities.clear();
            // A handle of 0 leaves the world with no entity at all.
            if (*options.playerHandle != 0) world.entities.insert(*options.playerHandle);
        }
        if (options.screenFadedOut) world.screenFadedOut = *options.screenFadedOut;
    });

    sim::PlayerView view(stdout, trace, answers);
    // The starting moment is taken before loading: game time 0, and the frame number before any
    // frame has run.
    sim::Moment start{0, hook::FrameNumber(), sim::TickAt(options, 0)};
    if (!hook::LoadPlugin(options.plugin.string(), &error))
        return Fail("the plug-in " + options.plugin.string() + " did not load: " + error);
    std::string length = options.seconds ? std::to_string(*options.seconds) + " s of game time" : "until Ctrl-C";
    std::string time = options.realtime ? "real time" : "virtual time from tick " + std::to_string(options.startTick);
    std::printf("skyloom-sim: loaded %s; %s, frames of %u ms, %s\n", options.plugin.string().c_str(), time.c_str(),
                options.frameMs, length.c_str());
    // Installed only now, so a Ctrl-C while the plug-in loads takes the default action.
    std::signal(SIGINT, OnInterrupt);

    view.Begin(start);
    sim::LoopEnd end = sim::RunFrames(options, view, clock, interrupted);
    // The plug-in is unloaded first, then injected keys are released, then the workers get up to
    // kUnloadWaitMs to end.
    hook::UnloadPlugin();
    os::ReleaseAllKeys();
    bool workersEnded = os::WaitForWorkers(kUnloadWaitMs);
    sim::Moment last{end.gameMs, hook::FrameNumber(), sim::TickAt(options, end.gameMs)};
    // A last look after unloading catches what the plug-in did while unloading. Its fault is kept
    // only when the loop found none, so the first fault is the one reported.
    if (auto fault = view.Observe(last); fault && !end.fault) end.fault = fault;
    std::fflush(stdout);

    if (end.interrupted) std::printf("skyloom-sim: interrupted\n");
    std::string fetches;
    // The fetch count is printed only when the view has one.
    if (auto started = view.FetchesStarted()) fetches = "weather fetches: " + std::to_string(*started) + ", ";
    std::printf("skyloom-sim: ran %s of game time in %llu frames; %snative calls: %llu\n", Duration(end.gameMs).c_str(),
                static_cast<unsigned long long>(end.frames), fetches.c_str(),
                static_cast<unsigned long long>(view.NativeCalls()));
    if (!workersEnded) std::printf("skyloom-sim: a weather fetch was still running when the program ended\n");
    std::printf("skyloom-sim: unloaded the plug-in; its log is %s\n",
                (fs::current_path() / "Skyloom.log").string().c_str());
    std::fflush(stdout);
    if (end.fault) {
        std::fprintf(stderr, "skyloom-sim: %s (at %s of game time, frame %llu)\n", end.fault->c_str(),
                     Duration(end.gameMs).c_str(), static_cast<unsigned long long>(last.frame));
        // 3 is the footer's status for a plug-in that misused the script hook.
        return 3;
    }
    return 0;
}

}  // namespace

// Exit 2 for a mistake in the options, 0 after --help, and Run's status otherwise.
int main(int argc, char** argv) {
    // Each line as it happens, for whoever follows the output.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // The program's own name is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const os::Target target = os::BuiltFor();
    auto options = sim::ParseOptions(args, target, &error);
    if (!options) {
        std::fprintf(stderr, "skyloom-sim: %s\nskyloom-sim --help lists the options.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(sim::Usage(target).c_str(), stdout);
        return 0;
    }
    int status = Run(*options);
    // A fetch still waiting on the network: end the process now, as Windows
    // ends a process's other threads with it. Exit's destructors and checks
    // must not run beside a thread that still uses the libraries.
    if (auto count = os::CountWorkers(); count && count->running > 0) {
        // _Exit neither flushes stdio nor runs destructors or exit handlers, so everything written
        // is flushed first. CountWorkers is empty on Windows, so only the Linux build takes this
        // path.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
