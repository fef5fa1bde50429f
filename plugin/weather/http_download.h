// One HTTP GET through WinInet into a NUL-terminated buffer.
#pragma once

#include <cstdint>
#include <mutex>

#include "weather/download_failure.h"
#include "win_api.h"

// Lets another thread give up a download that takes too long. GiveUp closes
// the handle of the WinInet call the download is inside, which ends that
// call where WinInet does so (Windows; Wine's call goes on until the server
// sends or closes), and the download makes no call after it. Each handle is
// closed once, by whoever holds it then: GiveUp the one a call is inside,
// HttpDownload the others. A lock guards the hand-over and is never held by
// the download across a call.
class DownloadGuard {
public:
    // Any thread. True when this gave the download up; false when it had
    // ended, or was given up, before.
    bool GiveUp();
    // As a new download has it. Nothing may use the guard meanwhile.
    void Reset();

    // HttpDownload's side. A call on handle may be made only when Enter
    // says so; Leave after it says whether the download was given up
    // meanwhile, the handle then closed by GiveUp. Finish ends the download:
    // true when it was not given up, after which GiveUp does nothing.
    bool Enter(HINTERNET handle);
    bool Leave();
    bool Finish();

private:
    std::mutex mutex_;
    HINTERNET inside_ = nullptr;
    bool givenUp_ = false;
    bool finished_ = false;
};

// Downloads url whatever the HTTP status. On success returns the body plus a
// NUL in one block the caller releases with free(), and stores the body's
// length through length if given. On any failure (no session, no
// connection, a failed read, a body over kDownloadLimit) returns null and
// stores 0; nothing is left open or allocated. Where the download failed
// goes to *failure if given. With a guard, a download given up fails
// (Step::kGivenUp), whatever came: nothing of it is returned.
char* HttpDownload(const char* url, uint64_t* length, DownloadFailure* failure = nullptr,
                   DownloadGuard* guard = nullptr);
