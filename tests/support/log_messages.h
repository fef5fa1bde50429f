// The messages of Skyloom.log in the working directory, without the run
// separators and the time stamps.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "temp_workdir.h"

inline std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    std::istringstream lines(TempWorkingDirectory::Read("Skyloom.log"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line == kLogSeparatorLine) continue;
        messages.push_back(line.size() >= kLogTimeStampLength ? line.substr(kLogTimeStampLength) : line);
    }
    return messages;
}
