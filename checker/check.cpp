// skyloom-check's checks of a game folder, made with the plug-in's own code.
#include "check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "folder_check.h"
#include "settings/settings.h"
#include "settings/string_to_int.h"
#include "virtual_key_names.h"
#include "weather/http_download.h"
#include "weather/reply_decision.h"
#include "weather/request_url.h"
#include "win_api.h"

namespace check {
namespace {

namespace fs = std::filesystem;

Line Ok(const char* topic, std::string text) { return {topic, true, std::move(text), ""}; }
Line Problem(const char* topic, std::string text, std::string stops) {
    return {topic, false, std::move(text), std::move(stops)};
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A message short enough for the last line; the whole of it is on its own line.
std::string Shortened(const std::string& text) {
    constexpr size_t kMost = 80;
    return text.size() <= kMost ? text : text.substr(0, kMost - 3) + "...";
}

// What may be shown of a key: never the whole of it, and its last four
// characters only when it has enough to keep the rest hidden.
std::string VisibleEnd(const std::string& key) { return key.size() >= 8 ? key.substr(key.size() - 4) : ""; }

std::string KeyHint(const std::string& key) {
    if (VisibleEnd(key).empty()) return "of " + std::to_string(key.size()) + " characters";
    return "ending in " + VisibleEnd(key);
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

Line CheckFolder(const fs::path& folder, const Layout& layout) {
    const FolderContents contents = LookInFolder(folder);
    if (layout.simulatorPlugin && !contents.scriptHook && !contents.anyPlugin) {
        const fs::path& plugin = *layout.simulatorPlugin;
        if (!fs::exists(plugin))
            return Problem("folder",
                           "skyloom-sim's game folder, but there is no plug-in at " + plugin.string() +
                               " for skyloom-sim to load: build it (cmake --build --preset linux).",
                           "the plug-in is not built");
        return Ok("folder",
                  "skyloom-sim's game folder: skyloom-sim loads " + plugin.string() + " into its own script hook.");
    }
    if (!contents.scriptHook)
        return Problem("folder",
                       "ScriptHookV.dll is not here, so nothing would load Skyloom: install the script hook "
                       "in the game's folder, then put Skyloom.asi and Skyloom.xml beside ScriptHookV.dll.",
                       "the script hook is not in the folder");
    if (contents.copies.empty())
        return Problem("folder",
                       "Skyloom.asi is not here: copy it from the zip into this folder, beside ScriptHookV.dll.",
                       "Skyloom.asi is not in the folder");
    if (contents.copies.size() > 1)
        return Problem("folder",
                       Listed(contents.copies) + (contents.copies.size() == 2 ? " are both" : " are all") +
                           " Skyloom: the script hook loads every .asi, and two copies fight over the "
                           "weather. Keep Skyloom.asi and move the others out of the game folder (the "
                           "diagnostic build only for a problem report, and then alone).",
                       std::to_string(contents.copies.size()) + " copies of Skyloom are installed");
    return Ok("folder", "ScriptHookV.dll and " + contents.copies[0] + " are here, one copy of Skyloom.");
}

// What to do about a settings file the plug-in cannot use: a number it
// could not read, a file it could not read, or one that is broken.
std::string SettingsAdvice(const std::exception& error) {
    auto* details = dynamic_cast<const SettingsError*>(&error);
    const SettingsErrorKind kind = details != nullptr ? details->kind : SettingsErrorKind::kFileBroken;
    if (kind == SettingsErrorKind::kNumberUnreadable)
        return "Write a number there, as the comments in Skyloom.xml show (1, 0, 17, 0x57).";
    if (kind == SettingsErrorKind::kFileUnreadable)
        return "Copy Skyloom.xml from the zip into this folder, beside Skyloom.asi.";
    return "Compare the file with the Skyloom.xml from the zip, or start again from that one.";
}

std::string LogInWords() {
    std::string text = WeatherSettings.logWhenGetSetWeather ? "each weather fetched and set" : "problems only";
    if (WeatherSettings.logUrlAndResponse) text += ", and the request and every reply";
    return text;
}

std::string ApiKeyInWords() {
    const std::string key = WeatherSettings.apiKey;
    if (WeatherSettings.apiKey == kBuiltInApiKey)
        return "API_KEY empty, so the key built into Skyloom, shared by all its players";
    std::string text = "your own API key (" + KeyHint(key) + ")";
    if (IsWhiteSpace(key.front()) || IsWhiteSpace(key.back()))
        text += ", with spaces or line breaks around it, which go to the service as they are";
    return text;
}

std::string ChordInWords() {
    std::string chord = VirtualKeyName(WeatherSettings.pressKey);
    if (WeatherSettings.holdKey != -1) chord = VirtualKeyName(WeatherSettings.holdKey) + "+" + chord;
    return chord;
}

Line CheckSettings() {
    try {
        LoadSettings();
    } catch (const std::exception& error) {
        std::string where;
        auto* named = dynamic_cast<const SettingsError*>(&error);
        if (named != nullptr && named->element != nullptr)
            where = " (the value of " + std::string(named->element) + " is not a number Skyloom can read)";
        return Problem("settings",
                       "Skyloom would post " + Quoted(error.what()) + where +
                           " and stay off until the game is restarted. " + SettingsAdvice(error),
                       "Skyloom.xml: " + Quoted(error.what()));
    }
    const bool on = WeatherSettings.enabled;
    return Ok("settings", std::string(on ? "on" : "off") + " at start (" + ChordInWords() + " switches it " +
                              (on ? "off and on" : "on") + "); LOCATION " + Quoted(WeatherSettings.location) + "; " +
                              ApiKeyInWords() + "; the log gets " + LogInWords() + "; the feed shows " +
                              (WeatherSettings.notifyWhenSetWeather ? "each weather set" : "problems only") + ".");
}

// The request as the player may show it: the key hidden but for its end.
std::string ShownUrl() {
    const std::string shownKey = "..." + VisibleEnd(WeatherSettings.apiKey);
    return WeatherRequestUrl(WeatherSettings.location, shownKey.c_str()).get();
}

// Why a download failed, where WinInet says.
std::string WhyFailed(const DownloadFailure& failure) {
    using Step = DownloadFailure::Step;
    if (failure.step == Step::kTooLong)
        return "the reply was over " + std::to_string(kDownloadLimit) +
               " bytes, which is no reply of the weather service (a public network's login page, for instance)";
    if (failure.step == Step::kGrow) return "there was no memory for the reply";
    switch (failure.error) {
        case ERROR_INTERNET_TIMEOUT:
            return "no answer within the time-out";
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return "the service's name could not be looked up: no network, or no name server";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return "no connection could be made: no network, or a firewall or proxy in the way";
        case ERROR_INTERNET_CONNECTION_ABORTED:
        case ERROR_INTERNET_CONNECTION_RESET:
            return "the connection broke off";
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return "the answer was not HTTP";
        case ERROR_HTTP_REDIRECT_FAILED:
            return "the answer sent it on too many times";
    }
    const char* step = failure.step == Step::kSession ? "starting WinInet"
                       : failure.step == Step::kOpen  ? "opening the request"
                                                      : "reading the reply";
    return std::string(step) + " failed, WinInet error " + std::to_string(failure.error);
}

struct Fetched {
    Line line;
    std::unique_ptr<char, decltype(&std::free)> reply{nullptr, &std::free};
};

Fetched Fetch() {
    const auto url = WeatherRequestUrl();
    DownloadFailure failure;
    const auto start = std::chrono::steady_clock::now();
    Fetched fetched;
    fetched.reply.reset(HttpDownload(url.get(), nullptr, &failure));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    if (seconds < 1)
        std::snprintf(took, sizeof took, "%.0f ms", seconds * 1000);
    else
        std::snprintf(took, sizeof took, "%.1f s", seconds);
    if (fetched.reply) {
        fetched.line = Ok("fetch", ShownUrl() + " answered in " + took + ".");
        return fetched;
    }
    const std::string why = WhyFailed(failure);
    fetched.line = Problem("fetch",
                           ShownUrl() + " failed after " + took + ": " + why +
                               ". Skyloom shows nothing then and tries again a minute later.",
                           "no reply from the weather service (" + why + ")");
    return fetched;
}

Line CheckReply(const char* reply, std::string* weather) {
    const ReplyDecision decision = DecideReply(reply);
    if (decision.kind != ReplyDecision::Kind::kWeather)
        return Problem("reply",
                       "Skyloom would log and post " + Quoted(decision.message) +
                           " (README.txt, under MESSAGES, says what to do).",
                       "the weather service's reply: " + Quoted(Shortened(decision.message)));
    std::string code = "condition " + std::to_string(decision.code);
    if (!decision.description.empty()) code += " (" + decision.description + ")";
    if (decision.weather == kWeatherError)
        return Problem("reply",
                       code +
                           " is not in Skyloom's table: it would leave the game's weather as it is until the "
                           "service reports one that is.",
                       "condition " + std::to_string(decision.code) + " is not in Skyloom's table");
    *weather = decision.weather;
    return Ok("reply", code + ": Skyloom would set the weather to " + *weather + ".");
}

}  // namespace

Report CheckGameFolder(const fs::path& folder, const Layout& layout) {
    Report report;
    std::error_code error;
    report.folder = fs::absolute(folder, error).lexically_normal().string();
    ResetSettings();
    report.lines.push_back(CheckFolder(folder, layout));
    fs::current_path(folder, error);
    if (error) {
        report.lines.push_back(Problem("settings", "the folder cannot be entered: " + error.message() + ".",
                                       "the folder cannot be entered"));
    } else {
        report.lines.push_back(CheckSettings());
    }
    std::string weather;
    if (report.lines.back().ok) {
        Fetched fetched = Fetch();
        report.lines.push_back(std::move(fetched.line));
        if (fetched.reply)
            report.lines.push_back(CheckReply(fetched.reply.get(), &weather));
        else
            report.lines.push_back(Problem("reply", "none came.", ""));
    } else {
        report.lines.push_back(Problem("fetch", "not tried: Skyloom.xml must be right first.", ""));
        report.lines.push_back(Problem("reply", "none: nothing was fetched.", ""));
    }
    for (const Line& line : report.lines) {
        if (line.ok || line.stops.empty()) continue;
        report.summary = "Skyloom would not set the weather: " + line.stops + ".";
        report.exitStatus = 1;
        return report;
    }
    report.summary = "Skyloom would set the weather to " + weather + ".";
    report.exitStatus = 0;
    return report;
}

std::string Format(const Report& report) {
    std::string text = "skyloom-check " SKYLOOM_VERSION ": the game folder " + report.folder + "\n";
    for (const Line& line : report.lines) {
        char head[32];
        std::snprintf(head, sizeof head, "  %-8s %-9s ", line.ok ? "ok" : "PROBLEM", line.topic);
        text += head + line.text + "\n";
    }
    return text + report.summary + "\n";
}

}  // namespace check
