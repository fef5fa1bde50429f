// Follows Skyloom.log as the plug-in appends to it: each call hands over the
// whole lines written since the last, so a line being written shows once it
// is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

class LogFollower {
public:
    explicit LogFollower(std::filesystem::path path) : path_(std::move(path)) {}

    // From now on only what is appended counts.
    void SkipToEnd();
    // The new whole lines, without their line ends; empty lines are left out.
    std::vector<std::string> NewLines();

private:
    std::filesystem::path path_;
    uint64_t offset_ = 0;
    std::string partial_;
};

}  // namespace sim
