// What skyloom-check asks of the operating system.
#pragma once

#include <filesystem>
#include <optional>

namespace check::os {

// Started from Explorer, the program has a console window of its own, which
// closes when it ends; started from a console, or with its input not a
// console, it has not. Never so on Linux.
bool OwnConsoleWindow();

// The plug-in skyloom-sim would load into its own script hook (Linux); none on Windows.
std::optional<std::filesystem::path> SimulatorPlugin();

}  // namespace check::os
