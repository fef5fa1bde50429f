// What a game folder holds of Skyloom and the script hook.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace check {

struct FolderContents {
    bool scriptHook = false;  // ScriptHookV.dll
    bool anyPlugin = false;   // any .asi at all, Skyloom's or another mod's
    // The .asi files that are Skyloom, by name or by what they hold: the
    // script hook loads each of them.
    std::vector<std::string> copies;
};

// Looks at the folder's files; names are compared without case, as Windows does.
FolderContents LookInFolder(const std::filesystem::path& folder);

}  // namespace check
