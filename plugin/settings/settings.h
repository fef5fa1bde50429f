// The player's settings as read from Skyloom.xml, and the loader that fills
// them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

struct WeatherSettingsRecord {
    bool enabled;
    int32_t holdKey;  // -1: no hold key
    int32_t pressKey;
    const char* location;
    bool logWhenGetSetWeather;
    bool logUrlAndResponse;
    bool notifyWhenSetWeather;
    // The player's own API key as written, white space and all; or, when
    // the file gives none, kBuiltInApiKey itself (this very array), which
    // players without a key of their own share.
    const char* apiKey;
    // Seconds each weather change takes; 0 changes it at once. Optional in
    // the file, 0 when absent.
    int32_t transitionSeconds;
    // Whether the game's clock shows the place's local time. Optional, off
    // when absent.
    bool syncClock;
};

// The values the optional number settings accept.
inline constexpr int32_t kMostTransitionSeconds = 600;

inline constexpr char kBuiltInApiKey[] = "7c04a9d3b2e8f1605d4c3a2b9e8f7d61";

// All zero and nullptr until LoadSettings stores into it; it stores each
// field as it reads it, so a failed load leaves the fields read before the
// failure set. The strings it points to stay valid until the library is
// unloaded, or until the next LoadSettings replaces them. `enabled` is the
// state at start; the controller keeps the state the chord switches.
extern WeatherSettingsRecord WeatherSettings;

// WeatherSettings as a fresh load has it, its strings released. No worker may
// be running.
void ResetSettings();

// The kinds of error the settings loaders throw, for code that acts on the
// kind; the player reads the message.
enum class SettingsErrorKind {
    kFileUnreadable,    // not found, not opened or not read
    kFileBroken,        // not well-formed, no SETTINGS, an element missing or without a value
    kNumberUnreadable,  // a value StringToInt refused
    kNumberOutOfRange,  // a number outside what its element accepts
};

// What every exception the settings loaders throw carries beside its
// standard type and text: its kind and, for a number, whose it is.
struct SettingsError {
    SettingsErrorKind kind;
    const char* element;  // the numbers' kinds: the element; nullptr otherwise
};
template <typename Standard>
struct SettingsException : Standard, SettingsError {
    SettingsException(const Standard& error, SettingsError details) : Standard(error), SettingsError(details) {}
};

// Reads the settings file at path into WeatherSettings, storing each field
// as soon as it is read. Throws std::runtime_error with a message for the
// player when the file is missing, not well-formed, or lacks a required
// element or value; a number that cannot be converted throws
// std::invalid_argument or std::out_of_range from StringToInt, of the same
// text, and a number outside its element's range std::out_of_range with a
// message that names the element and the range. Each is a
// SettingsException, which tells the kind and names the element of a
// number. The messages name Skyloom.xml, whatever path is
// given. Fields read before the failure keep their new values.
void LoadSettingsFrom(const char* path);

// LoadSettingsFrom on Skyloom.xml in the current directory, as the plug-in
// reads it.
void LoadSettings();

// LoadSettings on the size bytes at text in place of the file's content,
// with the same results and errors (the errors still name Skyloom.xml).
// For the fuzzer and tests, which need not touch the disk.
void LoadSettingsFromMemory(const char* text, size_t size);
