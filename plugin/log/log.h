// Skyloom.log: one time-stamped line per call, appended from any thread.
#pragma once

#include <cstddef>
#include <ctime>
#include <string_view>

// The line that sets a run off from the last one, after an empty line.
inline constexpr char kLogSeparatorLine[] = "---------------------------------";
// Every line starts with a time stamp of this many characters.
inline constexpr size_t kLogTimeStampLength = 21;

// The log as a fresh load has it: the next line starts a run, and gets the
// separator before it.
void ResetLog();

// Appends message as one line. Reports no failure; a log that cannot be
// opened loses the line. Holds a process-wide lock for one append only.
void LogLine(std::string_view message);

// Formats the kLogTimeStampLength-character stamp "MM-DD-YYYY hh:mm:ss: " (12-hour clock, no
// AM/PM) into buffer; returns its length.
size_t FormatLogTimeStamp(const std::tm& local, char (&buffer)[80]);
