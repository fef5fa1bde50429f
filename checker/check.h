// skyloom-check's checks of a game folder, made with the plug-in's own code:
// the folder, Skyloom.xml, one fetch and what its reply means.
#pragma once

#include <filesystem>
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
};

// What the folder is checked for. On Windows the script hook and the
// plug-in lie in the game folder. On Linux skyloom-sim brings both itself,
// from beside its own program: simulatorPlugin names that plug-in, and a
// folder with neither ScriptHookV.dll nor any .asi is taken for
// skyloom-sim's game folder (one that has them is checked as on Windows).
struct Layout {
    std::optional<std::filesystem::path> simulatorPlugin;
};

// Runs the checks on folder, in order, and words what they find
// (wording.cpp). Skyloom.xml is read from the folder by its path; the
// current directory is left as it is. The settings are read into a record
// of the check's own, and the fetch is made from it, as the plug-in's would
// be. The fetch goes wherever the plug-in's would, through the system's proxy.
Report CheckGameFolder(const std::filesystem::path& folder, const Layout& layout);

// The report as the player reads it: a heading, a line a check, the summary
// (wording.cpp).
std::string Format(const Report& report);

}  // namespace check
