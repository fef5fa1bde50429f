// What skyloom-check says, in one place: each finding in the player's words.
#include "wording.h"

#include <cstdio>

#include "common/string_to_int.h"
#include "common/time_of_day.h"
#include "virtual_key_names.h"
#include "weather/download_words.h"
#include "weather/request_url.h"

namespace check {
namespace {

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

// What to do about a settings file the plug-in cannot use.
std::string SettingsAdvice(SettingsErrorKind kind) {
    switch (kind) {
        case SettingsErrorKind::kNumberUnreadable:
            return "Write a number there, as the comments in Skyloom.xml show (1, 0, 17, 0x57).";
        case SettingsErrorKind::kNumberOutOfRange:
            return "Write a number in that range there; the comments in Skyloom.xml say what each value does.";
        case SettingsErrorKind::kFileUnreadable:
            return "Copy Skyloom.xml from the zip into this folder, beside Skyloom.asi.";
        case SettingsErrorKind::kFileBroken:
            break;
    }
    return "Compare the file with the Skyloom.xml from the zip, or start again from that one.";
}

std::string LogInWords(const SettingsAsRead& settings) {
    std::string text = settings.logWhenGetSetWeather ? "each weather fetched and set" : "problems only";
    if (settings.logUrlAndResponse) text += ", and the request and every reply";
    return text;
}

std::string ApiKeyInWords(const SettingsAsRead& settings) {
    if (settings.builtInApiKey) return "API_KEY empty, so the key built into Skyloom, shared by all its players";
    const std::string& key = settings.apiKey;
    std::string text = "your own API key (" + KeyHint(key) + ")";
    if (IsWhiteSpace(key.front()) || IsWhiteSpace(key.back()))
        text += ", with spaces or line breaks around it, which go to the service as they are";
    return text;
}

std::string ChordInWords(const SettingsAsRead& settings) {
    std::string chord = VirtualKeyName(settings.pressKey);
    if (settings.holdKey != -1) chord = VirtualKeyName(settings.holdKey) + "+" + chord;
    return chord;
}

std::string TransitionInWords(const SettingsAsRead& settings) {
    if (settings.transitionSeconds == 0) return "the weather changes at once";
    return "each change of weather takes " + std::to_string(settings.transitionSeconds) + " s";
}

// An offset from UTC as clocks write it: UTC+05:45, UTC-05:00.
std::string OffsetInWords(int32_t seconds) {
    const int32_t minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

// The request as the player may show it: the key hidden but for its end.
std::string ShownUrl(const FetchFinding& finding) {
    const std::string shownKey = "..." + VisibleEnd(finding.apiKey);
    return WeatherRequestUrl(finding.location.c_str(), shownKey.c_str()).get();
}

std::string Took(double seconds) {
    char took[32];
    if (seconds < 1)
        std::snprintf(took, sizeof took, "%.0f ms", seconds * 1000);
    else
        std::snprintf(took, sizeof took, "%.1f s", seconds);
    return took;
}

}  // namespace

Line FolderLine(const FolderFinding& finding) {
    using Kind = FolderFinding::Kind;
    switch (finding.kind) {
        case Kind::kSimulatorPluginMissing:
            return Problem("folder",
                           "skyloom-sim's game folder, but there is no plug-in at " + finding.simulatorPlugin +
                               " for skyloom-sim to load: build it (cmake --build --preset linux).",
                           "the plug-in is not built");
        case Kind::kSimulatorFolder:
            return Ok("folder", "skyloom-sim's game folder: skyloom-sim loads " + finding.simulatorPlugin +
                                    " into its own script hook.");
        case Kind::kNoScriptHook:
            return Problem("folder",
                           "ScriptHookV.dll is not here, so nothing would load Skyloom: install the script hook "
                           "in the game's folder, then put Skyloom.asi and Skyloom.xml beside ScriptHookV.dll.",
                           "the script hook is not in the folder");
        case Kind::kNoSkyloom:
            return Problem("folder",
                           "Skyloom.asi is not here: copy it from the zip into this folder, beside ScriptHookV.dll.",
                           "Skyloom.asi is not in the folder");
        case Kind::kSeveralCopies:
            return Problem("folder",
                           Listed(finding.copies) + (finding.copies.size() == 2 ? " are both" : " are all") +
                               " Skyloom: the script hook loads every .asi, and two copies fight over the "
                               "weather. Keep Skyloom.asi and move the others out of the game folder (the "
                               "diagnostic build only for a problem report, and then alone).",
                           std::to_string(finding.copies.size()) + " copies of Skyloom are installed");
        case Kind::kOneCopy:
            break;
    }
    return Ok("folder", "ScriptHookV.dll and " + finding.copies.at(0) + " are here, one copy of Skyloom.");
}

Line SettingsLine(const SettingsFinding& finding) {
    using Kind = SettingsFinding::Kind;
    if (finding.kind == Kind::kFolderUnusable)
        return Problem("settings", "the folder cannot be entered: " + finding.folderError + ".",
                       "the folder cannot be entered");
    if (finding.kind == Kind::kRefused) {
        std::string where;
        if (finding.errorKind == SettingsErrorKind::kNumberUnreadable)
            where = " (the value of " + finding.element + " is not a number Skyloom can read)";
        return Problem("settings",
                       "Skyloom would post " + Quoted(finding.message) + where +
                           " and stay off until the game is restarted. " + SettingsAdvice(finding.errorKind),
                       "Skyloom.xml: " + Quoted(finding.message));
    }
    const SettingsAsRead& settings = finding.settings;
    const bool on = settings.enabled;
    return Ok("settings",
              std::string(on ? "on" : "off") + " at start (" + ChordInWords(settings) + " switches it " +
                  (on ? "off and on" : "on") + "); LOCATION " + Quoted(settings.location) + "; " +
                  ApiKeyInWords(settings) + "; the log gets " + LogInWords(settings) + "; the feed shows " +
                  (settings.notifyWhenSetWeather ? "each weather set" : "problems only") + "; " +
                  TransitionInWords(settings) + "; " +
                  (settings.syncClock ? "the game's clock shows the place's time" : "the game's clock is left alone") +
                  ".");
}

Line FetchLine(const FetchFinding& finding) {
    using Kind = FetchFinding::Kind;
    switch (finding.kind) {
        case Kind::kNotTried:
            return Problem("fetch", "not tried: Skyloom.xml must be right first.", "");
        case Kind::kAnswered:
            return Ok("fetch", ShownUrl(finding) + " answered in " + Took(finding.seconds) + ".");
        case Kind::kFailed:
            break;
    }
    // The plug-in's own words for why, which its log shows too.
    const std::string why = DownloadFailureWords(finding.failure);
    return Problem("fetch",
                   ShownUrl(finding) + " failed after " + Took(finding.seconds) + ": " + why +
                       ". Skyloom writes why in Skyloom.log, once until a fetch gets a reply again, and tries "
                       "again every minute.",
                   "no reply from the weather service (" + why + ")");
}

Line ReplyLine(const ReplyFinding& finding) {
    using Kind = ReplyFinding::Kind;
    if (finding.kind == Kind::kNothingFetched) return Problem("reply", "none: nothing was fetched.", "");
    if (finding.kind == Kind::kNoneCame) return Problem("reply", "none came.", "");
    const ReplyDecision& decision = finding.decision;
    if (decision.kind != ReplyDecision::Kind::kWeather)
        return Problem("reply",
                       "Skyloom would log and post " + Quoted(decision.message) +
                           " (README.txt, under MESSAGES, says what to do).",
                       "the weather service's reply: " + Quoted(Shortened(decision.message)));
    std::string code = "condition " + std::to_string(decision.code);
    if (!decision.description.empty()) code += " (" + decision.description + ")";
    if (decision.weather == kWeatherError)
        return Ok("reply", code +
                               " has no game weather in Skyloom's table: Skyloom would leave the game's weather as it "
                               "is until the next condition it knows.");
    return Ok("reply", code + ": Skyloom would set the weather to " + decision.weather + ".");
}

Line ClockLine(const ClockFinding& finding) {
    if (finding.utcOffset == kUtcOffsetUnknown)
        return Ok("clock", "the reply gives no time zone for " + finding.place +
                               ", so Skyloom would leave the game's clock alone.");
    const TimeOfDay local = LocalTimeOfDay(finding.utcSeconds, finding.utcOffset);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
    return Ok("clock", std::string("the game's clock would show ") + time + ", the local time at " + finding.place +
                           " (" + OffsetInWords(finding.utcOffset) + ").");
}

std::string StoppedSummary(const std::string& stops) { return "Skyloom would not set the weather: " + stops + "."; }

std::string WeatherSummary(const char* weather) {
    if (weather == kWeatherError)
        return "The set-up is right. Skyloom would leave the weather as it is until the next condition it knows.";
    return "Skyloom would set the weather to " + std::string(weather) + ".";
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
