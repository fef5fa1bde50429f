// Numbered checkpoint records: written by the diagnostic build only. In the
// plain build the macros expand to nothing, so neither the record texts nor
// the player and screen queries are in its binary.
#pragma once

#include <cstdint>

// Each record's text as the log shows it, named for the moment it marks.
namespace record {
// LoadSettings: the document loaded, or failed to; SETTINGS looked for.
inline constexpr char kSettingsDocumentLoaded[] = "372";
inline constexpr char kSettingsRootSought[] = "374";
// A fetch: its request built; its download ended, well or not; the reply
// about to be parsed, parsed, its condition code read; the mapped weather
// stored; the reply's buffer released.
inline constexpr char kRequestBuilt[] = "205";
inline constexpr char kDownloadEnded[] = "208";
inline constexpr char kReplyAboutToBeParsed[] = "255";
inline constexpr char kReplyParsed[] = "257";
inline constexpr char kConditionCodeRead[] = "260";
inline constexpr char kWeatherStored[] = "358";
inline constexpr char kReplyReleased[] = "360";
// An apply: decided; the weather cleared; the new one set.
inline constexpr char kApplyDecided[] = "425";
inline constexpr char kWeatherCleared[] = "428";
inline constexpr char kWeatherSet[] = "443";
}  // namespace record

#ifdef SKYLOOM_DIAGNOSTIC

#include "log/log.h"

#define CHECKPOINT(text) LogLine(text)
#define CHECKPOINT_KEYS(holdKey, pressKey) CheckpointKeys(holdKey, pressKey)
#define CHECKPOINT_PLAYER_AND_SCREEN() CheckpointPlayerAndScreen()

// "383. hk=<holdKey>, pk=<pressKey>".
void CheckpointKeys(int32_t holdKey, int32_t pressKey);
// Asks the game whether the player character exists and whether the screen
// is faded out, and records "434. pNN=<0|1>, sFO=<answer>": pNN, the player
// is not null (a handle the game says exists); sFO, the screen faded out, as
// the game answered. Script fiber only.
void CheckpointPlayerAndScreen();

#else

#define CHECKPOINT(text) ((void)0)
#define CHECKPOINT_KEYS(holdKey, pressKey) ((void)0)
#define CHECKPOINT_PLAYER_AND_SCREEN() ((void)0)

#endif
