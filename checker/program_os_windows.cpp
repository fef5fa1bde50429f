// skyloom-check on Windows, in the game folder.
#include <windows.h>

#include "program_os.h"

namespace check::os {

bool OwnConsoleWindow() {
    // One process on the console: the one Windows made for this program.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::filesystem::path> SimulatorPlugin() { return std::nullopt; }

}  // namespace check::os
