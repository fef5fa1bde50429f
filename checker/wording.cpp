// What skyloom-check says, in one place: each finding in the player's words.
#include "wording.h"

#include <cstdio>

#include "check_texts.h"
#include "common/number_text.h"
#include "common/string_to_int.h"
#include "common/time_of_day.h"
#include "settings/settings.h"
#include "virtual_key_names.h"
#include "weather/download_words.h"
#include "weather/request_url.h"

namespace check {
namespace {

// Ok lines carry empty stops words; only Problem fills them, and those words are what a summary
// gives for what stops Skyloom.
Line Ok(const char* topic, std::string text) { return {topic, true, std::move(text), ""}; }
Line Problem(const char* topic, std::string text, std::string stops) {
    return {topic, false, std::move(text), std::move(stops)};
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A message short enough for the last line; the whole of it is on its own line.
std::string Shortened(const std::string& text) {
    // A 100-character message keeps its first 77 characters plus "...", 80 in all; one of 80
    // characters or fewer stays whole.
    constexpr size_t kMost = 80;
    return text.size() <= kMost ? text : text.substr(0, kMost - 3) + "...";
}

// What may be shown of a key: never the whole of it, and its last four
// characters only when it has enough to keep the rest hidden.
std::string VisibleEnd(const std::string& key) { return key.size() >= 8 ? key.substr(key.size() - 4) : ""; }

std::string KeyHint(const std::string& key) {
    // A key under eight characters shows only its length: a 6-character key gives kKeyOf, "6" and
    // kKeyCharacters. A 32-character key shows its last four characters after kKeyEndingIn.
    if (VisibleEnd(key).empty()) return text::kKeyOf + std::to_string(key.size()) + text::kKeyCharacters;
    return text::kKeyEndingIn + VisibleEnd(key);
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Commas between the names and "and" before the last: {a, b, c} gives "a, b and c", {a, b}
        // gives "a and b", one name stands alone and none gives an empty string.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// What to do about a settings file the plug-in cannot use.
const char* SettingsAdvice(SettingsErrorKind kind) {
    // kFileBroken leaves the switch to the general advice, so every kind gets some advice.
    switch (kind) {
        case SettingsErrorKind::kNumberUnreadable:
            return text::kWriteANumber;
        case SettingsErrorKind::kNumberOutOfRange:
            return text::kWriteInRange;
        case SettingsErrorKind::kFileUnreadable:
            return text::kCopyTheFile;
        case SettingsErrorKind::kFileBroken:
            break;
    }
    return text::kCompareTheFile;
}

std::string LogInWords(const WeatherSettingsRecord& settings) {
    // Either each fetched and set weather or problems only, with every reply added when the URL
    // and response are logged too.
    std::string words = settings.logWhenGetSetWeather ? text::kEachFetchedAndSet : text::kProblemsOnly;
    if (settings.logUrlAndResponse) words += text::kAndEveryReply;
    return words;
}

std::string ApiKeyInWords(const WeatherSettingsRecord& settings) {
    // The built-in key is named as such and never hinted at; any other key is shown only through
    // KeyHint.
    if (settings.apiKey == kBuiltInApiKey) return text::kBuiltInKey;
    const std::string& key = settings.apiKey;
    std::string words = text::kOwnKey + KeyHint(key) + ")";
    // front and back need a key that is not empty; white space at either end of the player's key
    // is pointed out with its own words.
    if (IsWhiteSpace(key.front()) || IsWhiteSpace(key.back())) words += text::kKeySpaces;
    return words;
}

std::string ChordInWords(const WeatherSettingsRecord& settings) {
    // A holdKey of -1 means nothing to hold, so the chord is the press key alone; otherwise it is
    // "hold+press" by their names.
    std::string chord = VirtualKeyName(settings.pressKey);
    if (settings.holdKey != -1) chord = VirtualKeyName(settings.holdKey) + "+" + chord;
    return chord;
}

// The words for an optional setting's value, from the settings table's
// row: the kinds the settings line words apart have none here.
template <typename Kind, typename Value>
std::string ValueInWords(Kind, Value, const char*, const char*) {
    // Kinds without an overload of their own give no words here; a non-template overload below is
    // preferred whenever it matches as well as this template.
    return "";
}
std::string ValueInWords(setting::Switch, bool on, const char* offWords, const char* onWords) {
    // A switch shows the table's on or off words, after "; ".
    return std::string("; ") + (on ? onWords : offWords);
}
std::string ValueInWords(setting::Seconds, int32_t seconds, const char* zeroWords, const char* wordsBefore) {
    // Zero seconds has words of its own; otherwise 30 gives "; " followed by wordsBefore, "30" and
    // " s".
    if (seconds == 0) return std::string("; ") + zeroWords;
    return "; " + (wordsBefore + std::to_string(seconds)) + " s";
}

// Each optional setting in words, in the table's order, each after "; ".
std::string OptionalSettingsInWords(const WeatherSettingsRecord& settings) {
    using namespace text;
    std::string words;
// SKYLOOM_SETTINGS expands this macro once per row, in the table's order, so a row added to the
// table shows up here with no further change; the columns not needed here are dropped.
#define SKYLOOM_SETTING_WORDS(element, field, kind, highest, missing, offWords, onWords) \
    words += ValueInWords(setting::kind{}, settings.field, offWords, onWords);
    SKYLOOM_SETTINGS(SKYLOOM_SETTING_WORDS)
#undef SKYLOOM_SETTING_WORDS
    return words;
}

// An offset from UTC as clocks write it: UTC+05:45, UTC-05:00.
std::string OffsetInWords(int32_t seconds) {
    // The sign is written apart from the magnitude: -18000 s gives 300 minutes and "UTC-05:00",
    // while 20700 s gives 345 minutes and "UTC+05:45". Seconds beyond whole minutes are dropped.
    const int32_t minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

// The request as the player may show it: the key hidden but for its end.
std::string ShownUrl(const FetchFinding& finding) {
    // The key becomes "..." and at most its last four characters before the URL is built, so no
    // whole key reaches the shown URL; a key under eight characters shows as "..." alone.
    const std::string shownKey = "..." + VisibleEnd(finding.apiKey);
    return WeatherRequestUrl(finding.place, shownKey.c_str(), finding.plainHttp).get();
}

// What the plug-in would set of what was measured: the wind's speed and
// where it comes from, the rain level; nothing it would leave alone.
std::string MeasuredInWords(const Measured& measured) {
    std::string words;
    // Each measure appears only when it was measured. kFromDegrees continues after the speed's
    // words, and kWindFrom starts the wind anew when there is no speed.
    const bool speed = measured.windSpeed != kNotMeasured;
    if (speed) words += text::kWindSpeedTo + FixedText(measured.windSpeed, 1) + text::kMetresPerSecond;
    if (measured.windFromDegrees != kNotMeasured)
        words +=
            (speed ? text::kFromDegrees : text::kWindFrom) + ShortestText(measured.windFromDegrees) + text::kDegrees;
    if (measured.rainLevel != kWeathersOwnRain) words += text::kRainLevelTo + ShortestText(measured.rainLevel);
    return words;
}

std::string Took(double seconds) {
    char took[32];
    // Under a second the time is given in whole milliseconds, so 0.2346 gives "235 ms"; otherwise
    // it is given in tenths of a second, so 2.46 gives "2.5 s".
    if (seconds < 1)
        std::snprintf(took, sizeof took, "%.0f ms", seconds * 1000);
    else
        std::snprintf(took, sizeof took, "%.1f s", seconds);
    return took;
}

}  // namespace

Line FolderLine(const FolderFinding& finding) {
    using Kind = FolderFinding::Kind;
    // kOneCopy falls out of the switch to the last return; copies.at(0) throws if such a finding
    // holds no copy.
    switch (finding.kind) {
        case Kind::kSimulatorPluginMissing:
            return Problem("folder",
                           text::kSimulatorPluginMissing + finding.simulatorPlugin + text::kSimulatorPluginMissingEnd,
                           text::kSimulatorPluginMissingStops);
        case Kind::kSimulatorFolder:
            return Ok("folder", text::kSimulatorFolder + finding.simulatorPlugin + text::kSimulatorFolderEnd);
        case Kind::kNoScriptHook:
            return Problem("folder", text::kNoScriptHook, text::kNoScriptHookStops);
        case Kind::kNoSkyloom:
            return Problem("folder", text::kNoSkyloom, text::kNoSkyloomStops);
        case Kind::kSeveralCopies:
            return Problem("folder",
                           Listed(finding.copies) +
                               (finding.copies.size() == 2 ? text::kTwoCopies : text::kMoreCopies) + text::kCopies,
                           std::to_string(finding.copies.size()) + text::kCopiesStop);
        case Kind::kOneCopy:
            break;
    }
    return Ok("folder", text::kOneCopy + finding.copies.at(0) + text::kOneCopyEnd);
}

Line SettingsLine(const SettingsFinding& finding) {
    using Kind = SettingsFinding::Kind;
    if (finding.kind == Kind::kFolderUnusable)
        return Problem("settings", text::kFolderUnusable + finding.folderError + ".", text::kFolderUnusableStops);
    if (finding.kind == Kind::kRefused) {
        std::string where;
        // Only an unreadable number names its element; every refusal gives the exception's message
        // and the advice for its kind.
        if (finding.errorKind == SettingsErrorKind::kNumberUnreadable)
            where = text::kNumberOf + finding.element + text::kNumberUnreadable;
        return Problem(
            "settings",
            text::kWouldPost + Quoted(finding.message) + where + text::kStaysOff + SettingsAdvice(finding.errorKind),
            text::kSettingsStop + Quoted(finding.message));
    }
    const WeatherSettingsRecord& settings = finding.settings;
    // The state at start decides both the opening words and what the chord does: when on at start
    // the key switches it off and on, when off it switches it on.
    const bool on = settings.enabledOnStartup;
    return Ok("settings", std::string(on ? text::kOn : text::kOff) + text::kAtStart + ChordInWords(settings) +
                              text::kSwitchesIt + (on ? text::kOffAndOn : text::kOn) + text::kLocation +
                              Quoted(settings.location.written) + "; " + ApiKeyInWords(settings) + text::kLogGets +
                              LogInWords(settings) + text::kFeedShows +
                              (settings.notifyWhenSetWeather ? text::kEachSet : text::kProblemsOnly) +
                              OptionalSettingsInWords(settings) + ".");
}

Line FetchLine(const FetchFinding& finding) {
    using Kind = FetchFinding::Kind;
    switch (finding.kind) {
        case Kind::kNotTried:
            // The stop belongs to the settings line, so this problem line has empty stops words.
            return Problem("fetch", text::kNotTried, "");
        case Kind::kAnswered:
            return Ok("fetch", ShownUrl(finding) + text::kAnsweredIn + Took(finding.seconds) + ".");
        case Kind::kFailed:
            break;
    }
    // The plug-in's own words for why, which its log shows too.
    const std::string why = DownloadFailureWords(finding.failure);
    // The failure's words appear in the line and again in the stops words, whose parenthesis is
    // closed here.
    return Problem("fetch",
                   ShownUrl(finding) + text::kFailedAfter + Took(finding.seconds) + ": " + why + text::kFailedThen,
                   text::kFetchStops + why + ")");
}

Line ReplyLine(const ReplyFinding& finding) {
    using Kind = ReplyFinding::Kind;
    // Neither case has stops words of its own: the fetch line before it already holds the reason.
    if (finding.kind == Kind::kNothingFetched) return Problem("reply", text::kNothingFetched, "");
    if (finding.kind == Kind::kNoneCame) return Problem("reply", text::kNoneCame, "");
    const ReplyDecision& decision = finding.decision;
    // A decision that is not weather would be logged and posted; only the summary's copy of its
    // message is cut to 80 characters.
    if (decision.kind != ReplyDecision::Kind::kWeather)
        return Problem("reply", text::kWouldLogAndPost + Quoted(decision.message) + text::kSeeMessages,
                       text::kReplyStops + Quoted(Shortened(decision.message)));
    std::string code = text::kCondition + std::to_string(decision.code);
    if (!decision.description.empty()) code += " (" + decision.description + ")";
    // A weather decision of kWeatherError is still an ok line: the condition code is given, with
    // words saying no game weather follows.
    if (decision.weather == kWeatherError) return Ok("reply", code + text::kNoGameWeather);
    return Ok("reply",
              code + text::kWouldSetTo + finding.brings.weather + MeasuredInWords(finding.brings.measured) + ".");
}

Line PlaceLine(const PlaceFinding& finding) {
    // Each part is shown only when the reply gave it, and the coordinates only when both latitude
    // and longitude are there.
    std::string text = finding.name.empty() ? std::string(text::kPlaceUnnamed) : text::kPlaceFound + finding.name;
    if (!finding.country.empty()) text += " (" + finding.country + ")";
    if (!finding.latitude.empty() && !finding.longitude.empty())
        text += text::kPlaceAt + finding.latitude + text::kPlaceLongitude + finding.longitude;
    // The asked name is mentioned only when the service named the place otherwise; the line stays
    // ok either way.
    if (finding.otherName) text += text::kPlaceOtherName + Quoted(finding.asked) + text::kPlaceOtherNameEnd;
    return Ok("place", text + ".");
}

Line ClockLine(const ClockFinding& finding) {
    // Without an offset the line is still ok and names the place for which no time zone is known.
    if (finding.utcOffset == kUtcOffsetUnknown)
        return Ok("clock", text::kNoTimeZone + finding.place + text::kNoTimeZoneEnd);
    const TimeOfDay local = LocalTimeOfDay(finding.utcSeconds, finding.utcOffset);
    char time[8];
    // Hour and minute are printed with two digits each, as in "07:05"; eight bytes hold "HH:MM"
    // and its terminator.
    std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
    return Ok("clock", text::kClockWouldShow + std::string(time) + text::kLocalTimeAt + finding.place + " (" +
                           OffsetInWords(finding.utcOffset) + ").");
}

std::string StoppedSummary(const std::string& stops) { return text::kWouldNotSet + stops + "."; }

std::string WeatherSummary(const char* weather) {
    // kWeatherError stands for a setup that works but leaves the game's weather as it is.
    if (weather == kWeatherError) return text::kSetUpRight;
    return text::kWouldSet + std::string(weather) + ".";
}

std::string Format(const Report& report) {
    // The heading gives the program with the version built into it, then the folder; after it come
    // one line per check and last the summary.
    std::string shown = "skyloom-check " SKYLOOM_VERSION + std::string(text::kHeading) + report.folder + "\n";
    for (const Line& line : report.lines) {
        char head[32];
        // The status is padded to 8 columns and the topic to 9 so that the texts line up.
        // "PROBLEM" fits with room to spare, while a longer topic pushes its text right and is cut
        // at the buffer's 32 bytes.
        std::snprintf(head, sizeof head, "  %-8s %-9s ", line.ok ? "ok" : "PROBLEM", line.topic);
        shown += head + line.text + "\n";
    }
    return shown + report.summary + "\n";
}

}  // namespace check
