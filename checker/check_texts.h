// Every text skyloom-check puts before a player, beside the plug-in's own
// messages, which it quotes (common/messages.h): a row a text, or a fixed
// piece of one, in the order the report uses them. The player's guide
// (dist/README.txt) quotes each, and a test holds it to that, as it holds
// the guide to the plug-in's messages. The lines only a simulator's game
// folder gets, for modders on Linux, are in SKYLOOM_CHECK_MODDER_TEXTS.
#pragma once

// X(name, text), grouped by the report's line.
// clang-format off
#define SKYLOOM_CHECK_TEXTS(X)                                                                                      \
    /* The heading: "skyloom-check VERSION: the game folder FOLDER". */                                             \
    X(kHeading, ": the game folder ")                                                                               \
    /* The folder line. */                                                                                          \
    X(kNoScriptHook, "ScriptHookV.dll is not here, so nothing would load Skyloom: install the script hook in the "  \
                     "game's folder, then put Skyloom.asi and Skyloom.xml beside ScriptHookV.dll.")                 \
    X(kNoScriptHookStops, "the script hook is not in the folder")                                                   \
    X(kNoSkyloom, "Skyloom.asi is not here: copy it from the zip into this folder, beside ScriptHookV.dll.")        \
    X(kNoSkyloomStops, "Skyloom.asi is not in the folder")                                                          \
    /* Several copies: their names, then one of the next two, then the rest. */                                     \
    X(kTwoCopies, " are both")                                                                                      \
    X(kMoreCopies, " are all")                                                                                      \
    X(kCopies, " Skyloom: the script hook loads every .asi, and two copies fight over the weather. Keep "           \
               "Skyloom.asi and move the others out of the game folder (the diagnostic build only for a problem "   \
               "report, and then alone).")                                                                          \
    X(kCopiesStop, " copies of Skyloom are installed")                                                              \
    X(kOneCopy, "ScriptHookV.dll and ")                                                                             \
    X(kOneCopyEnd, " are here, one copy of Skyloom.")                                                               \
    /* The settings line: a folder that is none, then a file the plug-in cannot use. */                             \
    X(kFolderUnusable, "the folder cannot be entered: ")                                                            \
    X(kFolderUnusableStops, "the folder cannot be entered")                                                         \
    X(kWouldPost, "Skyloom would post ")                                                                            \
    X(kNumberOf, " (the value of ")                                                                                 \
    X(kNumberUnreadable, " is not a number Skyloom can read)")                                                      \
    X(kStaysOff, " and stay off until the game is restarted. ")                                                     \
    X(kWriteANumber, "Write a number there, as the comments in Skyloom.xml show (1, 0, 17, 0x57).")                 \
    X(kWriteInRange, "Write a number in that range there; the comments in Skyloom.xml say what each value does.")   \
    X(kCopyTheFile, "Copy Skyloom.xml from the zip into this folder, beside Skyloom.asi.")                          \
    X(kCompareTheFile, "Compare the file with the Skyloom.xml from the zip, or start again from that one.")         \
    X(kSettingsStop, "Skyloom.xml: ")                                                                               \
    /* The settings as read, in words. */                                                                           \
    X(kOn, "on")                                                                                                    \
    X(kOff, "off")                                                                                                  \
    X(kAtStart, " at start (")                                                                                      \
    X(kSwitchesIt, " switches it ")                                                                                 \
    X(kOffAndOn, "off and on")                                                                                      \
    X(kLocation, "); LOCATION ")                                                                                    \
    X(kBuiltInKey, "API_KEY empty, so the key built into Skyloom, shared by all its players")                      \
    X(kOwnKey, "your own API key (")                                                                                \
    X(kKeyOf, "of ")                                                                                                \
    X(kKeyCharacters, " characters")                                                                                \
    X(kKeyEndingIn, "ending in ")                                                                                   \
    X(kKeySpaces, ", with spaces or line breaks around it, which go to the service as they are")                    \
    X(kLogGets, "; the log gets ")                                                                                  \
    X(kEachFetchedAndSet, "each weather fetched and set")                                                           \
    X(kProblemsOnly, "problems only")                                                                               \
    X(kAndEveryReply, ", and the request and every reply")                                                          \
    X(kFeedShows, "; the feed shows ")                                                                              \
    X(kEachSet, "each weather set")                                                                                 \
    X(kAtOnce, "the weather changes at once")                                                                       \
    X(kChangeTakes, "each change of weather takes ")                                                                \
    X(kClockFollows, "the game's clock shows the place's time")                                                     \
    X(kClockAlone, "the game's clock is left alone")                                                                \
    X(kWindAndRainFollow, "the wind and the rain's strength follow what was measured")                              \
    X(kWindAndRainAlone, "the wind and the rain's strength are the game's own")                                     \
    X(kSnowLies, "snow lies on the ground when it snows (XMAS)")                                                    \
    X(kSnowFalls, "snow falls but does not lie")                                                                    \
    X(kMissionsKeepTheirs, "story missions keep their own weather and time")                                        \
    X(kMissionsFollow, "story missions get the real weather too")                                                   \
    X(kOverHttps, "the requests go over HTTPS")                                                                     \
    X(kOverPlainHttp, "the requests go over plain HTTP, where anyone on the network can read your key and place")   \
    /* The fetch line: the request as sent (the key hidden but for its end), then how it went. */                   \
    X(kNotTried, "not tried: Skyloom.xml must be right first.")                                                     \
    X(kAnsweredIn, " answered in ")                                                                                 \
    X(kFailedAfter, " failed after ")                                                                               \
    X(kFailedThen, ". Skyloom writes why in Skyloom.log, once until a fetch gets a reply again, and tries again "   \
                   "every minute.")                                                                                 \
    X(kFetchStops, "no reply from the weather service (")                                                           \
    /* The reply line. */                                                                                           \
    X(kNothingFetched, "none: nothing was fetched.")                                                                \
    X(kNoneCame, "none came.")                                                                                      \
    X(kWouldLogAndPost, "Skyloom would log and post ")                                                              \
    X(kSeeMessages, " (README.txt, under MESSAGES, says what to do).")                                              \
    X(kReplyStops, "the weather service's reply: ")                                                                 \
    X(kCondition, "condition ")                                                                                     \
    X(kNoGameWeather, " has no game weather in Skyloom's table: Skyloom would leave the game's weather as it is "   \
                      "until the next condition it knows.")                                                         \
    X(kWouldSetTo, ": Skyloom would set the weather to ")                                                           \
    /* With FOLLOW_WIND_AND_RAIN 1, what was measured after it, each part only where the reply has it. */          \
    X(kWindSpeedTo, ", the wind to ")                                                                               \
    X(kMetresPerSecond, " m/s")                                                                                     \
    X(kWindFrom, ", the wind from ")                                                                                \
    X(kFromDegrees, " from ")                                                                                       \
    X(kDegrees, " degrees")                                                                                         \
    X(kRainLevelTo, ", the rain level to ")                                                                         \
    /* The place line, with a weather reply: the place the service found, its name and country, where it is, and */ \
    /* with LOCATION a name, whether that is another. */                                                           \
    X(kPlaceFound, "the service found ")                                                                            \
    X(kPlaceUnnamed, "the service found a place it has no name for")                                                \
    X(kPlaceAt, " at latitude ")                                                                                    \
    X(kPlaceLongitude, ", longitude ")                                                                              \
    X(kPlaceOtherName, "; that is not the name in LOCATION, ")                                                      \
    X(kPlaceOtherNameEnd, ": if it is the wrong place, give LOCATION its coordinates or its city id instead "      \
                          "(README.txt, under LOCATION)")                                                           \
    /* The clock line, with SYNC_CLOCK 1 and a weather reply. */                                                    \
    X(kNoTimeZone, "the reply gives no time zone for ")                                                             \
    X(kNoTimeZoneEnd, ", so Skyloom would leave the game's clock alone.")                                           \
    X(kClockWouldShow, "the game's clock would show ")                                                              \
    X(kLocalTimeAt, ", the local time at ")                                                                         \
    /* The last line. */                                                                                            \
    X(kWouldNotSet, "Skyloom would not set the weather: ")                                                          \
    X(kWouldSet, "Skyloom would set the weather to ")                                                               \
    X(kSetUpRight, "The set-up is right. Skyloom would leave the weather as it is until the next condition it "    \
                   "knows.")                                                                                        \
    /* Started from Explorer, below the report. */                                                                  \
    X(kPressEnter, "Press Enter to close this window.")

// Only for skyloom-sim's game folder, on Linux.
#define SKYLOOM_CHECK_MODDER_TEXTS(X)                                                                               \
    X(kSimulatorPluginMissing, "skyloom-sim's game folder, but there is no plug-in at ")                            \
    X(kSimulatorPluginMissingEnd, " for skyloom-sim to load: build it (cmake --build --preset linux).")             \
    X(kSimulatorPluginMissingStops, "the plug-in is not built")                                                     \
    X(kSimulatorFolder, "skyloom-sim's game folder: skyloom-sim loads ")                                            \
    X(kSimulatorFolderEnd, " into its own script hook.")
// clang-format on

namespace check::text {

// Turns each X(name, text) row into an inline constexpr char array, so every file that includes
// this header shares one definition of each constant instead of getting its own copy. The array's
// size counts the closing null, so kOn ("on") becomes char[3]. Rows whose text is split over
// several quoted pieces, such as kNoScriptHook, are joined by the compiler into one array first.
// The macro is undefined right after its two uses, so its name does not spread to the files that
// include this one.
#define SKYLOOM_CHECK_TEXT_CONSTANT(name, text) inline constexpr char name[] = text;
// Each player's text becomes a constant, in the order the report uses them. The modder rows get
// the same treatment just below, so the code can name them as well. The kAll table, though, is
// built only from SKYLOOM_CHECK_TEXTS, so the guide's test covers the player's texts and never the
// lines that only skyloom-sim's game folder gets.
SKYLOOM_CHECK_TEXTS(SKYLOOM_CHECK_TEXT_CONSTANT)
SKYLOOM_CHECK_MODDER_TEXTS(SKYLOOM_CHECK_TEXT_CONSTANT)
#undef SKYLOOM_CHECK_TEXT_CONSTANT

// Every player's text and piece above, for the test that the guide quotes each.
#define SKYLOOM_CHECK_TEXT_ENTRY(name, text) name,
inline constexpr const char* kAll[] = {SKYLOOM_CHECK_TEXTS(SKYLOOM_CHECK_TEXT_ENTRY)};
#undef SKYLOOM_CHECK_TEXT_ENTRY

}  // namespace check::text
