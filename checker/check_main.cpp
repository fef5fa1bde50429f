// skyloom-check [FOLDER]: checks a game folder's Skyloom set-up without the
// game (the folder, Skyloom.xml, one weather fetch and what its reply
// means), with the plug-in's own code. FOLDER defaults to the program's own.
// Exit status 0 when the set-up is right, 1 when something would keep
// Skyloom from setting the weather, 2 for a mistake in the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "check_texts.h"
#include "command_line.h"
#include "os.h"

namespace {

constexpr char kUsage[] = "usage: skyloom-check [FOLDER]\n";
// What --help adds to the usage line.
constexpr char kHelp[] =
    "Checks Skyloom's set-up in FOLDER (default: the folder skyloom-check is in) without\n"
    "the game: the folder, Skyloom.xml, one fetch of the weather, what Skyloom would make\n"
    "of the reply, and the place the service found. It changes nothing and writes no log.\n"
    "Exit status: 0 when the set-up is right, whatever the weather (a condition Skyloom\n"
    "has no game weather for included); 1 when something would keep Skyloom from setting\n"
    "the weather (the folder, Skyloom.xml, no reply, a refusal); 2 for a mistake in the\n"
    "command line.\n";

// How long the fetch's thread, its download ended, may take to be gone.
constexpr uint32_t kThreadEndMs = 5000;

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> folderArg;
    bool help = false;
    programs::CommandLine line("skyloom-check", "");
    // It has no options; asked for them, it says how it is used, as for any mistake.
    line.Switch("-h,--help", "", [&help] { help = true; });
    line.Value("FOLDER", "", "", [&folderArg](const std::string& value) {
        // Most likely an option it does not have.
        if (value.rfind('-', 0) == 0) programs::Refuse("FOLDER cannot start with '-': " + value);
        folderArg = value;
    });
    const std::string mistake = line.Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!mistake.empty()) {
        std::fprintf(stderr, "skyloom-check: %s\n", mistake.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    const bool ownWindow = os::OwnConsoleWindow();
    const std::filesystem::path folder = folderArg ? *folderArg : os::ProgramDirectory();
    check::Report report = check::CheckGameFolder(folder, {os::SimulatorPlugin(), {}});
    std::fputs(check::Format(report).c_str(), stdout);
    std::fflush(stdout);
    if (ownWindow) {
        // The window closes with the program: keep it until the player has read it.
        std::fputs((std::string("\n") + check::text::kPressEnter).c_str(), stdout);
        std::fflush(stdout);
        std::getchar();
    }
    // The fetch's thread is gone before exit's destructors and checks run
    // (on Linux the stand-in joins it), so that the exit never races its
    // teardown. A download given up that WinInet still holds ends with the
    // process, as Windows ends a process's other threads with it.
    if (report.downloadHeld || !os::AwaitThread(report.downloadThread, kThreadEndMs)) {
        std::fflush(nullptr);
        std::_Exit(report.exitStatus);
    }
    return report.exitStatus;
}
