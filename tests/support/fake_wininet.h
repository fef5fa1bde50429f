// A scripted WinInet for what a real server cannot produce: exact read
// sizes, and a record of every argument. A program
// that links it has no other WinInet: the plug-in's code brings none of its
// own. Its calls fail as the stand-in's do, through the one way a test makes
// a call fail (SkyloomOsFailCalls, os_control.h), with WinInet's error for
// GetLastError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake_wininet {

struct Script {
    // What each InternetReadFile delivers, in order; once they run out,
    // every read delivers 0 bytes.
    std::vector<std::string> reads;
    // Called inside each InternetOpenUrlA ("open") and InternetReadFile
    // ("read"), after what the call gives is settled and before it returns,
    // as another thread acting while the call waits would; it may call
    // WinInet itself.
    std::function<void(const std::string& call)> inside;
};

// One InternetSetOptionA call: the handle it was made on and a DWORD value.
struct Option {
    std::string handle;  // "session", "request" or "other"
    uint32_t option = 0;
    uint32_t value = 0;
    uint32_t length = 0;
};

// What the code under test did.
struct Record {
    std::string agent;
    uint32_t accessType = 0xFFFFFFFF;
    bool proxyGiven = false, bypassGiven = false;
    uint32_t sessionFlags = 0xFFFFFFFF;
    std::string url;
    bool headersGiven = false;
    uint32_t headersLength = 0xFFFFFFFF;
    uint32_t urlFlags = 0;
    uintptr_t context = 0xFFFF;
    std::vector<Option> options;
    size_t optionsAtOpen = 0;         // how many were set when the URL was opened
    std::vector<uint32_t> readSizes;  // bytesToRead of each read
    std::vector<std::string> closed;  // "request" or "session", in order
    int openHandles = 0;
};

// Replaces the script and clears the record.
void Set(const Script& script);
// Replies with one body delivered in chunks of at most chunk bytes.
void SetBody(const std::string& body, size_t chunk = 16384);
Record Recorded();

}  // namespace fake_wininet
