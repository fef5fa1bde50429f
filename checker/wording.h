// What skyloom-check says: every text it prints, made from its checks'
// findings. Check's Format is here too.
#pragma once

#include <string>

#include "check.h"
#include "findings.h"

namespace check {

Line FolderLine(const FolderFinding& finding);
Line SettingsLine(const SettingsFinding& finding);
Line FetchLine(const FetchFinding& finding);
Line ReplyLine(const ReplyFinding& finding);
Line PlaceLine(const PlaceFinding& finding);
Line ClockLine(const ClockFinding& finding);

// The report's last line: what stops Skyloom (the stopping line's `stops`),
// or the weather it would set (kWeatherError: that it would leave it as it is).
std::string StoppedSummary(const std::string& stops);
std::string WeatherSummary(const char* weather);

}  // namespace check
