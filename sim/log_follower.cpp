// Reading the log's new lines.
#include "log_follower.h"

#include <fstream>

namespace sim {

// When the size cannot be read, for example because the log does not exist yet, the offset becomes
// 0, so a log made later is read from its first byte.
void LogFollower::SkipToEnd() {
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    offset_ = error ? 0 : size;
    partial_.clear();
}

std::vector<std::string> LogFollower::NewLines() {
    std::vector<std::string> lines;
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    // A file that has not grown past the offset gives no lines, and the offset and the partial
    // line stay as they are.
    if (error || size <= offset_) return lines;
    std::ifstream log(path_, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(offset_));
    std::string bytes(size - offset_, '\0');
    log.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only the bytes actually read count, so a short read moves the offset by gcount alone and the
    // rest comes on a later call.
    bytes.resize(static_cast<size_t>(log.gcount()));
    offset_ += bytes.size();
    partial_ += bytes;
    size_t end;
    // Bytes after the last newline stay in partial_ until a later call brings their line end.
    while ((end = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace sim
