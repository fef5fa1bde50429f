// skyloom-check's checks of a game folder, made with the plug-in's own code:
// the folder, Skyloom.xml, one fetch and what its reply means.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace check {

// One check's outcome, one line of the report.
struct Line {
    const char* topic;  // "folder", "settings", "fetch", "reply", for weather "place", with SYNC_CLOCK on "clock"
    bool ok = false;
    std::string text;
    // For the last line when this check's finding stops Skyloom: what stops
    // it, briefly.
    std::string stops;
};

struct Report {
    std::string folder;
    std::vector<Line> lines;
    std::string summary;
    int exitStatus = 1;  // 0 when the set-up is right, whatever the weather
    // The fetch was given up, and WinInet still holds its thread (Wine ends
    // no call when its handle is closed): the program ends it with itself.
    bool downloadHeld = false;
    // The fetch's thread (its _beginthreadex handle, 0 for none), left open
    // so that the program can wait for it to be gone before it exits.
    uintptr_t downloadThread = 0;
};

// What the folder is checked for. On Windows the script hook and the
// plug-in lie in the game folder. On Linux skyloom-sim brings both itself,
// from beside its own program: simulatorPlugin names that plug-in, and a
// folder with neither ScriptHookV.dll nor any .asi is taken for
// skyloom-sim's game folder (one that has them is checked as on Windows).
struct Layout {
    std::optional<std::filesystem::path> simulatorPlugin;
    // Told each tick the check looks at while its fetch runs, once it has
    // given the fetch up or not for it: a host on virtual time learns so
    // when the check has seen a tick. None in the programs.
    std::function<void(uint32_t tick)> tickLooked;
};

// Runs the checks on folder, in order, and words what they find
// (wording.cpp). Skyloom.xml is read from the folder by its path; the
// current directory is left as it is. The settings are read into a record
// of the check's own, and the fetch is made from it, as the plug-in's would
// be. The fetch goes wherever the plug-in's would, through the system's
// proxy, on a thread of its own (_beginthreadex), and is given up two
// minutes (kFetchLimitMs) on the tick after it started, as the plug-in's.
Report CheckGameFolder(const std::filesystem::path& folder, const Layout& layout);

// The report as the player reads it: a heading, a line a check, the summary
// (wording.cpp).
std::string Format(const Report& report);

}  // namespace check
