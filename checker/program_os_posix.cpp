// skyloom-check on Linux, beside skyloom-sim and its plug-in.
#include "program_os.h"

namespace check::os {

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : program.parent_path();
}

bool OwnConsoleWindow() { return false; }

std::optional<std::filesystem::path> SimulatorPlugin() { return ProgramDirectory() / "Skyloom.so"; }

}  // namespace check::os
