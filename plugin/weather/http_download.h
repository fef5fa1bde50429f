// One HTTP GET through WinInet into a NUL-terminated buffer.
#pragma once

#include <cstdint>

// The largest body accepted; a longer one fails the download.
constexpr uint64_t kDownloadLimit = 2000;

// Where a download failed, and what the library said of it. The plug-in
// reports a failed download to nobody; skyloom-check tells a player why.
struct DownloadFailure {
    enum class Step {
        kNone,
        kSession,  // InternetOpenA
        kOpen,     // InternetOpenUrlA: no connection, no response, a broken redirect
        kGrow,     // the body's buffer could not grow
        kRead,     // InternetReadFile
        kTooLong,  // the body passed kDownloadLimit
    };
    Step step = Step::kNone;
    // GetLastError() right after the WinInet call that failed; 0 otherwise.
    uint32_t error = 0;
};

// Downloads url whatever the HTTP status. On success returns the body plus a
// NUL in one block the caller releases with free(), and stores the body's
// length through length if given. On any failure (no session, no
// connection, a failed read, a body over kDownloadLimit) returns null and
// stores 0; nothing is left open or allocated. Where the download failed
// goes to *failure if given.
char* HttpDownload(const char* url, uint64_t* length, DownloadFailure* failure = nullptr);
