// skyloom-check on Linux, beside skyloom-sim and its plug-in.
#include "program_directory.h"
#include "program_os.h"

namespace check::os {

bool OwnConsoleWindow() { return false; }

std::optional<std::filesystem::path> SimulatorPlugin() { return ProgramDirectory() / "Skyloom.so"; }

}  // namespace check::os
