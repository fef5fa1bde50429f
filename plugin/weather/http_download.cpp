// One HTTP GET through WinInet into a NUL-terminated buffer.
#include "weather/http_download.h"

#include <cstdlib>

#include "win_api.h"

namespace {

constexpr char kAgent[] = "VORTEL Downloader";
constexpr DWORD kChunk = 16384;

// WinInet's own defaults are not documented, and Wine applies none, so a
// silent server would hold a worker for ever. These are the defaults Windows
// documents for its other HTTP client, WinHTTP.
struct Timeout {
    DWORD option;
    DWORD milliseconds;
};
constexpr Timeout kTimeouts[] = {
    {INTERNET_OPTION_CONNECT_TIMEOUT, 60000},
    {INTERNET_OPTION_SEND_TIMEOUT, 30000},
    {INTERNET_OPTION_RECEIVE_TIMEOUT, 30000},
};

// A session that refuses an option still downloads, with the library's own
// time-outs: better a fetch that may wait long than none at all.
void SetTimeouts(HINTERNET session) {
    for (const Timeout& timeout : kTimeouts) {
        DWORD value = timeout.milliseconds;
        InternetSetOptionA(session, timeout.option, &value, sizeof value);
    }
}

// Reads the whole body into a block grown before each read. On failure
// returns the step that failed, with the block (if any) still in *buffer
// for the caller to free.
DownloadFailure::Step ReadBody(HINTERNET request, char** buffer, uint64_t* total) {
    using Step = DownloadFailure::Step;
    for (;;) {
        auto* grown = static_cast<char*>(std::realloc(*buffer, *total + kChunk));
        if (grown == nullptr) return Step::kGrow;
        *buffer = grown;
        DWORD read = 0;
        if (!InternetReadFile(request, *buffer + *total, kChunk, &read)) return Step::kRead;
        if (read > kChunk) return Step::kRead;  // never trust a count beyond the buffer
        *total += read;
        // The limit is tested before the end, so it holds whichever chunk crosses it.
        if (*total > kDownloadLimit) return Step::kTooLong;
        if (read != 0) continue;
        grown = static_cast<char*>(std::realloc(*buffer, *total + 1));
        if (grown == nullptr) return Step::kGrow;
        *buffer = grown;
        (*buffer)[*total] = '\0';
        return Step::kNone;
    }
}

}  // namespace

char* HttpDownload(const char* url, uint64_t* length, DownloadFailure* failure) {
    using Step = DownloadFailure::Step;
    char* buffer = nullptr;
    uint64_t total = 0;
    DownloadFailure outcome;
    if (HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
        SetTimeouts(session);
        if (HINTERNET request = InternetOpenUrlA(session, url, nullptr, 0, INTERNET_FLAG_RESYNCHRONIZE, 0)) {
            outcome.step = ReadBody(request, &buffer, &total);
            if (outcome.step == Step::kRead) outcome.error = GetLastError();
            InternetCloseHandle(request);
        } else {
            outcome = {Step::kOpen, GetLastError()};
        }
        InternetCloseHandle(session);
    } else {
        outcome = {Step::kSession, GetLastError()};
    }
    if (outcome.step != Step::kNone) {
        std::free(buffer);
        buffer = nullptr;
        total = 0;
    }
    if (length != nullptr) *length = total;
    if (failure != nullptr) *failure = outcome;
    return buffer;
}
