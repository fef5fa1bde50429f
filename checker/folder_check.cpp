// What a game folder holds of Skyloom and the script hook.
#include "folder_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

namespace check {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Skyloom's builds carry this description in their version resource, in
// UTF-16 as Windows writes it; a renamed copy still holds it.
bool HoldsSkyloom(const std::filesystem::path& file) {
    std::string marker;
    for (const char* c = SKYLOOM_PLUGIN_DESCRIPTION; *c != '\0'; ++c) {
        marker += *c;
        marker += '\0';
    }
    // Plug-ins are a few megabytes; a larger .asi is someone else's.
    constexpr uintmax_t kMost = 64 << 20;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMost) return false;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes.find(marker) != std::string::npos;
}

}  // namespace

FolderContents LookInFolder(const std::filesystem::path& folder) {
    FolderContents contents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        const std::string lower = Lower(name);
        if (lower == "scripthookv.dll") contents.scriptHook = true;
        if (Lower(entry.path().extension().string()) != ".asi") continue;
        contents.anyPlugin = true;
        if (lower == "skyloom.asi" || lower == "skyloom-diag.asi" || HoldsSkyloom(entry.path()))
            contents.copies.push_back(name);
    }
    // Skyloom.asi first, the one to keep; then the others by name.
    auto order = [](const std::string& name) { return std::make_pair(Lower(name) != "skyloom.asi", Lower(name)); };
    std::sort(contents.copies.begin(), contents.copies.end(),
              [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
    return contents;
}

}  // namespace check
