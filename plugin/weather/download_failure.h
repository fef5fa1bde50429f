// Where a download failed, and what the library said of it: the plug-in's
// log and skyloom-check tell a player why (DownloadFailureWords). Apart from
// the download's header, so that code which words a failure sees no WinInet
// type.
#pragma once

#include <cstdint>

struct DownloadFailure {
    enum class Step {
        kNone,
        kSession,  // InternetOpenA
        kOpen,     // InternetOpenUrlA: no connection, no response, a broken redirect
        kGrow,     // the body's buffer could not grow
        kRead,     // InternetReadFile
        kTooLong,  // the body passed kDownloadLimit
        kGivenUp,  // another thread gave it up (DownloadGuard::GiveUp)
    };
    Step step = Step::kNone;
    // GetLastError() right after the WinInet call that failed; 0 otherwise.
    uint32_t error = 0;
};

// The largest body accepted; a longer one fails the download.
inline constexpr uint64_t kDownloadLimit = 2000;
