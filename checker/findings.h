// What skyloom-check's checks find, as facts: of what kind, with the values
// the player is told, and whether it stops Skyloom. The words for them are
// made in wording.cpp alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "weather/download_failure.h"
#include "weather/fetched_weather.h"
#include "weather/reply_decision.h"

namespace check {

struct FolderFinding {
    enum class Kind {
        kSimulatorFolder,         // skyloom-sim's game folder, its plug-in built
        kSimulatorPluginMissing,  // skyloom-sim's game folder, its plug-in not built
        kNoScriptHook,
        kNoSkyloom,
        kSeveralCopies,
        kOneCopy,
    };
    Kind kind = Kind::kNoScriptHook;
    bool stopsSkyloom = true;
    std::string simulatorPlugin;      // the simulator's kinds: the plug-in skyloom-sim loads
    std::vector<std::string> copies;  // the .asi files that are Skyloom, Skyloom.asi first
};

struct SettingsFinding {
    enum class Kind {
        kRead,
        kFolderUnusable,  // the game folder is no folder there is
        kRefused,         // the plug-in's loader threw
    };
    Kind kind = Kind::kRefused;
    bool stopsSkyloom = true;
    WeatherSettingsRecord settings;  // kRead: as the plug-in read them
    std::string folderError;         // kFolderUnusable: the system's words
    // kRefused: the exception's text, which the plug-in would post, and its
    // kind; the element for a number.
    std::string message;
    SettingsErrorKind errorKind = SettingsErrorKind::kFileBroken;
    std::string element;
};

struct FetchFinding {
    enum class Kind {
        kNotTried,  // the settings stop Skyloom first
        kAnswered,
        kFailed,
    };
    Kind kind = Kind::kNotTried;
    bool stopsSkyloom = false;
    double seconds = 0;
    DownloadFailure failure;  // kFailed
    // The request's place, key and scheme, for the request as shown.
    WeatherPlace place;
    std::string apiKey;
    bool plainHttp = false;
};

struct ReplyFinding {
    enum class Kind {
        kNothingFetched,  // the fetch was not tried
        kNoneCame,        // the fetch failed
        kDecided,
    };
    Kind kind = Kind::kNothingFetched;
    bool stopsSkyloom = false;
    ReplyDecision decision;  // kDecided
    // kDecided with weather: what the plug-in's fetch would bring with these
    // settings (the weather, as XMAS with snow on the ground; the wind and
    // the rain level it would set).
    FetchedWeather brings;
};

// The place the service found, from a weather reply's <city>: each part
// empty where the reply gives none.
struct PlaceFinding {
    std::string name;
    std::string country;
    std::string latitude;
    std::string longitude;
    // LOCATION a name: its part up to the first ',' or '&', without the white
    // space around it, and whether the service's name is another (ASCII
    // letters compared without regard to case). Never stops Skyloom.
    std::string asked;
    bool otherName = false;
};

// What the game's clock would show with SYNC_CLOCK on, for a weather reply.
struct ClockFinding {
    int32_t utcOffset = 0;   // kUtcOffsetUnknown: the reply gave none
    int64_t utcSeconds = 0;  // the calendar when the reply came
    std::string place;       // the service's name for it, else LOCATION
};

}  // namespace check
