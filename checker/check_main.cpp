// skyloom-check [FOLDER]: checks a game folder's Skyloom set-up without the
// game (the folder, Skyloom.xml, one weather fetch and what its reply
// means), with the plug-in's own code. FOLDER defaults to the program's own.
// Exit status 0 when Skyloom would set a weather type, 1 when something
// would stop it, 2 for a mistake in the command line.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "command_line.h"
#include "os.h"

namespace {

constexpr char kUsage[] = "usage: skyloom-check [FOLDER]\n";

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
    if (!mistake.empty() || help) {
        if (!mistake.empty()) std::fprintf(stderr, "skyloom-check: %s\n", mistake.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool ownWindow = os::OwnConsoleWindow();
    const std::filesystem::path folder = folderArg ? *folderArg : os::ProgramDirectory();
    check::Report report = check::CheckGameFolder(folder, {os::SimulatorPlugin()});
    std::fputs(check::Format(report).c_str(), stdout);
    std::fflush(stdout);
    if (ownWindow) {
        // The window closes with the program: keep it until the player has read it.
        std::fputs("\nPress Enter to close this window.", stdout);
        std::fflush(stdout);
        std::getchar();
    }
    return report.exitStatus;
}
