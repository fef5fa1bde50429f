// skyloom-check on Windows, in the game folder.
#include <windows.h>

#include "program_os.h"

namespace check::os {

std::filesystem::path ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return std::filesystem::current_path();
    return std::filesystem::path(std::string(path, length)).parent_path();
}

bool OwnConsoleWindow() {
    // One process on the console: the one Windows made for this program.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::filesystem::path> SimulatorPlugin() { return std::nullopt; }

}  // namespace check::os
