// The log file's bytes: separator once per run, the time stamp, CR LF line
// ends, silence on failure, and whole lines when many threads log at once.
#include "log/log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_records.h"
#include "temp_workdir.h"

namespace {

namespace fs = std::filesystem;

// The bytes as players' logs hold them, written out on purpose: they check
// the plug-in's own constants rather than repeat them.
const std::string kSeparatorBytes = "\r\n" + std::string(33, '-') + "\r\n";
// Month, day and four-digit year, then a 12-hour clock whose hour runs 01 to 12 with no AM or PM
// marker, ending in ": ". That makes 21 characters, as in "03-07-2016 09:05:12: ".
const std::regex kStamp(R"(\d\d-\d\d-\d{4} (0[1-9]|1[0-2]):[0-5]\d:[0-5]\d: )");

class LogTest : public ::testing::Test {
protected:
    // Resetting the records makes each test's first LogLine count as a run's first, so the
    // separator is written again.
    void SetUp() override { ResetPluginRecords(); }

    // Reads the whole file as bytes, CRs included.
    static std::string ReadLog() { return TempWorkingDirectory::Read("Skyloom.log"); }

    // Formats the current local time with the plug-in's own formatter; 80 bytes is ample for 21
    // characters and the NUL.
    static std::string StampNow() {
        std::time_t now = std::time(nullptr);
        char buffer[80];
        FormatLogTimeStamp(*std::localtime(&now), buffer);
        return buffer;
    }

    // The tests use the bare name Skyloom.log with std::filesystem, so they rely on this directory
    // being the working one while the test runs.
    TempWorkingDirectory workdir_{"skyloom-log"};
};

TEST_F(LogTest, FirstLineOfARunCreatesTheFileWithTheSeparator) {
    // A stamp taken before and one taken after: the second may tick during LogLine, so the line's
    // stamp must equal one of the two.
    std::string before = StampNow();
    LogLine("Set weather to RAIN");
    std::string after = StampNow();
    std::string bytes = ReadLog();
    // The separator's 37 bytes, the 21-byte stamp, the 19 bytes of "Set weather to RAIN", and the
    // CR LF.
    ASSERT_EQ(bytes.size(), kSeparatorBytes.size() + 21 + 19 + 2);
    EXPECT_EQ(bytes.substr(0, kSeparatorBytes.size()), kSeparatorBytes);
    std::string stamp = bytes.substr(kSeparatorBytes.size(), 21);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << stamp;
    EXPECT_EQ(bytes.substr(kSeparatorBytes.size() + 21), "Set weather to RAIN\r\n");
}

TEST_F(LogTest, ExistingContentStaysAndLaterLinesHaveNoSeparator) {
    // Content already there stays first, and the run's separator is appended after it.
    TempWorkingDirectory::Write("Skyloom.log", "old line\r\n");
    LogLine("first");
    LogLine("second");
    std::string bytes = ReadLog();
    ASSERT_EQ(bytes.substr(0, 10), "old line\r\n");
    std::string rest = bytes.substr(10);
    ASSERT_EQ(rest.substr(0, kSeparatorBytes.size()), kSeparatorBytes);
    rest = rest.substr(kSeparatorBytes.size());
    // Two stamps of 21, "first" and "second" (5 and 6 bytes), and two CR LFs (4 bytes).
    ASSERT_EQ(rest.size(), 2 * 21 + 5 + 6 + 4);
    EXPECT_EQ(rest.substr(21, 7), "first\r\n");
    // The second stamp starts at 28: the first stamp's 21 bytes plus the 7 of "first\r\n".
    EXPECT_TRUE(std::regex_match(rest.substr(28, 21), kStamp));
    EXPECT_EQ(rest.substr(49), "second\r\n");
}

// Each LF is written as CR LF, so an embedded CR LF becomes CR CR LF. A lone CR and UTF-8 bytes
// pass unchanged, and an empty message leaves only the stamp and the line end.
TEST_F(LogTest, MessageBytesAreStoredInTextMode) {
    struct Row {
        std::string message, stored;
    } rows[] = {
        {"", ""},
        {"two\nlines", "two\r\nlines"},
        {"crlf\r\ninside", "crlf\r\r\ninside"},
        {"lone\rcr", "lone\rcr"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    // The run's separator spent on a line of its own.
    LogLine("first");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // Deleting the file does not bring the separator back: it is spent once per run, not once
        // per file, so each row's bytes start with the stamp.
        fs::remove("Skyloom.log");
        LogLine(row.message);
        std::string bytes = ReadLog();
        // Guards the substr calls below against a file shorter than a stamp.
        ASSERT_GE(bytes.size(), 21u);
        EXPECT_TRUE(std::regex_match(bytes.substr(0, 21), kStamp));
        EXPECT_EQ(bytes.substr(21), row.stored + "\r\n");
    }
}

// Hour 0 shows as 12, hour 12 as 12, 13 as 01 and 21 as 09, so 1 a.m. and 1 p.m. give the same
// text. The return value is the stamp's length, 21.
TEST_F(LogTest, TimeStampIsTwelveHourWithoutMarker) {
    struct Row {
        int year, month, day, hour, minute, second;
        const char* stamp;
    } rows[] = {
        {2016, 3, 7, 21, 5, 12, "03-07-2016 09:05:12: "}, {2016, 3, 7, 13, 5, 9, "03-07-2016 01:05:09: "},
        {2016, 3, 7, 1, 5, 9, "03-07-2016 01:05:09: "},   {2020, 12, 31, 0, 30, 0, "12-31-2020 12:30:00: "},
        {2021, 1, 1, 12, 0, 0, "01-01-2021 12:00:00: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stamp);
        // Value-initialised so the fields not set below are zero.
        std::tm local{};
        local.tm_year = row.year - 1900;
        local.tm_mon = row.month - 1;
        local.tm_mday = row.day;
        local.tm_hour = row.hour;
        local.tm_min = row.minute;
        local.tm_sec = row.second;
        char buffer[80];
        EXPECT_EQ(FormatLogTimeStamp(local, buffer), 21u);
        EXPECT_STREQ(buffer, row.stamp);
    }
}

// The failed open stays silent and still spends the separator. The file made afterwards holds just
// "kept" with its stamp: 21 + 6 bytes.
TEST_F(LogTest, UnopenableLogIsSilentAndSpendsTheSeparator) {
    // A directory where the file should be: the open fails.
    fs::create_directory("Skyloom.log");
    LogLine("lost");
    fs::remove("Skyloom.log");
    LogLine("kept");
    std::string bytes = ReadLog();
    ASSERT_EQ(bytes.size(), 21u + 6u);
    EXPECT_EQ(bytes.substr(21), "kept\r\n");
}

TEST_F(LogTest, ManyThreadsLeaveWholeLinesAndOneSeparator) {
    // Each thread's lines carry t*10 x's, so the threads write lines of different lengths and a
    // torn or interleaved line cannot match the pattern.
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogLine("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(t * 10, 'x'));
        });
    for (auto& thread : threads) thread.join();

    std::string bytes = ReadLog();
    ASSERT_EQ(bytes.substr(0, kSeparatorBytes.size()), kSeparatorBytes);
    std::string body = bytes.substr(kSeparatorBytes.size());
    // A run of 33 dashes anywhere after the start would mean a second separator.
    EXPECT_EQ(body.find(std::string(33, '-')), std::string::npos);
    // The pattern ends in \r because getline splits only at the LF. A single digit is enough for
    // the thread, since t is below 10.
    const std::regex line(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d: thread (\d) line (\d+) (x*)\r)");
    std::set<std::string> seen;
    std::istringstream lines(body);
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << "torn line: " << text;
        // The number of x's must match the thread number in the same line, which catches bytes
        // taken from another thread's line.
        EXPECT_EQ(match[3].length(), std::stoi(match[1]) * 10);
        // Each thread and line pair is seen once. With the total count below, this shows that no
        // line is duplicated or lost.
        EXPECT_TRUE(seen.insert(match[1].str() + "/" + match[2].str()).second);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
