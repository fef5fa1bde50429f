// skyloom-check [FOLDER]: checks a game folder's Skyloom set-up without the
// game (the folder, Skyloom.xml, one weather fetch and what its reply
// means), with the plug-in's own code. FOLDER defaults to the program's own.
// Exit status 0 when Skyloom would set a weather type, 1 when something
// would stop it, 2 for a mistake in the command line.
#include <cstdio>
#include <string>

#include "check.h"
#include "os.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: skyloom-check [FOLDER]\n");
        return 2;
    }
    const bool ownWindow = os::OwnConsoleWindow();
    const std::filesystem::path folder = argc == 2 ? std::filesystem::path(argv[1]) : os::ProgramDirectory();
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
