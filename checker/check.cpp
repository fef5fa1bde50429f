// skyloom-check's checks of a game folder, made with the plug-in's own code.
// They find facts; wording.cpp says them.
#include "check.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/string_to_int.h"
#include "control/fetch_schedule.h"
#include "findings.h"
#include "folder_check.h"
#include "settings/settings.h"
#include "weather/http_download.h"
#include "weather/reply_decision.h"
#include "weather/request_url.h"
#include "wording.h"

namespace check {
namespace {

namespace fs = std::filesystem;

FolderFinding CheckFolder(const fs::path& folder, const Layout& layout) {
    using Kind = FolderFinding::Kind;
    const FolderContents contents = LookInFolder(folder);
    FolderFinding finding;
    finding.copies = contents.copies;
    if (layout.simulatorPlugin && !contents.scriptHook && !contents.anyPlugin) {
        finding.simulatorPlugin = layout.simulatorPlugin->string();
        finding.kind = fs::exists(*layout.simulatorPlugin) ? Kind::kSimulatorFolder : Kind::kSimulatorPluginMissing;
    } else if (!contents.scriptHook) {
        finding.kind = Kind::kNoScriptHook;
    } else if (contents.copies.empty()) {
        finding.kind = Kind::kNoSkyloom;
    } else {
        finding.kind = contents.copies.size() > 1 ? Kind::kSeveralCopies : Kind::kOneCopy;
    }
    finding.stopsSkyloom = finding.kind != Kind::kSimulatorFolder && finding.kind != Kind::kOneCopy;
    return finding;
}

// Why folder cannot hold the settings, in the system's words; empty when it can.
std::string FolderUnusable(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!error && !fs::exists(status)) error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (!error && !fs::is_directory(status)) error = std::make_error_code(std::errc::not_a_directory);
    return error ? error.message() : "";
}

// Loads the folder's Skyloom.xml, as the plug-in would.
SettingsFinding CheckSettings(const fs::path& folder) {
    SettingsFinding finding;
    finding.folderError = FolderUnusable(folder);
    if (!finding.folderError.empty()) {
        finding.kind = SettingsFinding::Kind::kFolderUnusable;
        return finding;
    }
    try {
        LoadSettingsFrom((folder / "Skyloom.xml").string().c_str(), finding.settings);
    } catch (const std::exception& error) {
        finding.kind = SettingsFinding::Kind::kRefused;
        finding.message = error.what();
        // Anything else the loader could throw (no memory) is taken for a broken file.
        if (auto* details = dynamic_cast<const SettingsError*>(&error)) {
            finding.errorKind = details->kind;
            if (details->element != nullptr) finding.element = details->element;
        }
        return finding;
    }
    finding.kind = SettingsFinding::Kind::kRead;
    finding.stopsSkyloom = false;
    return finding;
}

struct Fetched {
    FetchFinding finding;
    std::unique_ptr<char, decltype(&std::free)> reply{nullptr, &std::free};
    // Given up, and WinInet still holds its thread.
    bool held = false;
    // Its handle, still open; 0 when the download ran here.
    uintptr_t thread = 0;
};

// One download on a thread of its own, shared by that thread and the check,
// so that either may be the last to let it go: a download given up where
// closing its handle does not end the call (Wine) holds its thread until
// the server sends or closes, long after the check has ended.
struct Download {
    explicit Download(std::string url) : url(std::move(url)) {}
    ~Download() { std::free(reply); }

    const std::string url;
    DownloadGuard guard;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    char* reply = nullptr;
    DownloadFailure failure;
};

unsigned __stdcall DownloadThread(void* argument) {
    const std::unique_ptr<std::shared_ptr<Download>> shared(static_cast<std::shared_ptr<Download>*>(argument));
    Download& download = **shared;
    DownloadFailure failure;
    char* reply = HttpDownload(download.url.c_str(), nullptr, &failure, &download.guard);
    std::lock_guard<std::mutex> lock(download.mutex);
    download.reply = reply;
    download.failure = failure;
    download.done = true;
    download.ended.notify_all();
    return 0;
}

// How often the check looks at the tick while its download runs, at most
// this late for the give-up.
constexpr std::chrono::milliseconds kTickLook{10};

// One download of the request the plug-in would send with these settings,
// given up as the plug-in gives up a fetch: kFetchLimitMs on the tick after
// it started, through its guard. A thread that cannot be started leaves the
// download to this one, without the give-up: a check that may wait long is
// better than none.
Fetched Fetch(const WeatherSettingsRecord& settings, const Layout& layout) {
    Fetched fetched;
    FetchFinding& finding = fetched.finding;
    finding.place = settings.location;
    finding.apiKey = settings.apiKey;
    finding.plainHttp = settings.plainHttp;
    auto download = std::make_shared<Download>(WeatherRequestUrl(settings).get());
    const auto start = std::chrono::steady_clock::now();
    const uint32_t startTick = GetTickCount();
    auto* handedOver = new std::shared_ptr<Download>(download);
    const uintptr_t thread = _beginthreadex(nullptr, 0, DownloadThread, handedOver, 0, nullptr);
    if (thread == 0) {
        delete handedOver;
        fetched.reply.reset(HttpDownload(download->url.c_str(), nullptr, &finding.failure));
    } else {
        fetched.thread = thread;
        std::unique_lock<std::mutex> lock(download->mutex);
        while (!download->ended.wait_for(lock, kTickLook, [&] { return download->done; })) {
            const uint32_t now = GetTickCount();
            bool givenUp = false;
            if (now - startTick >= kFetchLimitMs) {
                lock.unlock();
                // False: it ended first, and what it brought counts.
                givenUp = download->guard.GiveUp();
                lock.lock();
            }
            if (layout.tickLooked) layout.tickLooked(now);
            if (!givenUp) continue;
            finding.failure = {DownloadFailure::Step::kGivenUp, 0};
            fetched.held = !download->done;
            break;
        }
        if (download->done) {
            finding.failure = download->failure;
            fetched.reply.reset(download->reply);
            download->reply = nullptr;
        }
    }
    finding.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finding.kind = fetched.reply ? FetchFinding::Kind::kAnswered : FetchFinding::Kind::kFailed;
    finding.stopsSkyloom = !fetched.reply;
    return fetched;
}

bool SameName(std::string_view asked, std::string_view found) {
    if (asked.size() != found.size()) return false;
    for (size_t i = 0; i < asked.size(); ++i) {
        const auto a = static_cast<unsigned char>(asked[i]);
        const auto b = static_cast<unsigned char>(found[i]);
        const bool letters = ((a | 0x20) >= 'a' && (a | 0x20) <= 'z');
        if (a != b && !(letters && (a | 0x20) == (b | 0x20))) return false;
    }
    return true;
}

std::string_view WithoutWhiteSpaceAround(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The place in a weather reply, beside the one LOCATION names.
PlaceFinding FoundPlace(const ReplyDecision& decision, const WeatherPlace& location) {
    PlaceFinding finding{decision.place, decision.country, decision.latitude, decision.longitude, "", false};
    if (location.form != WeatherPlace::Form::kName) return finding;
    const std::string_view written = location.written;
    finding.asked = WithoutWhiteSpaceAround(written.substr(0, written.find_first_of(",&")));
    finding.otherName = !SameName(finding.asked, finding.name);
    return finding;
}

// Adds a finding's line; the first finding that stops Skyloom is the one
// the summary names.
void Add(Report& report, Line line, bool stopsSkyloom, std::optional<size_t>& stoppedBy) {
    if (stopsSkyloom && !stoppedBy) stoppedBy = report.lines.size();
    report.lines.push_back(std::move(line));
}

}  // namespace

Report CheckGameFolder(const fs::path& folder, const Layout& layout) {
    Report report;
    std::error_code error;
    report.folder = fs::absolute(folder, error).lexically_normal().string();
    std::optional<size_t> stoppedBy;
    const FolderFinding place = CheckFolder(folder, layout);
    Add(report, FolderLine(place), place.stopsSkyloom, stoppedBy);
    const SettingsFinding settings = CheckSettings(folder);
    Add(report, SettingsLine(settings), settings.stopsSkyloom, stoppedBy);
    ReplyFinding reply;
    if (settings.kind == SettingsFinding::Kind::kRead) {
        Fetched fetched = Fetch(settings.settings, layout);
        report.downloadHeld = fetched.held;
        report.downloadThread = fetched.thread;
        Add(report, FetchLine(fetched.finding), fetched.finding.stopsSkyloom, stoppedBy);
        reply.kind = fetched.reply ? ReplyFinding::Kind::kDecided : ReplyFinding::Kind::kNoneCame;
        if (fetched.reply) {
            reply.decision = DecideReply(fetched.reply.get());
            reply.stopsSkyloom = reply.decision.kind != ReplyDecision::Kind::kWeather;
            reply.brings =
                FetchedFrom(reply.decision, settings.settings.followWindAndRain, settings.settings.snowOnGround);
        }
    } else {
        const FetchFinding notTried;
        Add(report, FetchLine(notTried), notTried.stopsSkyloom, stoppedBy);
    }
    Add(report, ReplyLine(reply), reply.stopsSkyloom, stoppedBy);
    const bool weather =
        reply.kind == ReplyFinding::Kind::kDecided && reply.decision.kind == ReplyDecision::Kind::kWeather;
    if (weather) Add(report, PlaceLine(FoundPlace(reply.decision, settings.settings.location)), false, stoppedBy);
    if (settings.settings.syncClock && weather) {
        ClockFinding clock;
        clock.utcOffset = reply.decision.utcOffset;
        clock.utcSeconds = static_cast<int64_t>(std::time(nullptr));
        clock.place = reply.decision.place.empty() ? settings.settings.location.written : reply.decision.place;
        Add(report, ClockLine(clock), false, stoppedBy);
    }
    if (stoppedBy) {
        report.summary = StoppedSummary(report.lines[*stoppedBy].stops);
        report.exitStatus = 1;
        return report;
    }
    report.summary = WeatherSummary(reply.brings.weather);
    report.exitStatus = 0;
    return report;
}

}  // namespace check
