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

// A call on handle is made only when the download is not given up; true
// when it may be. Without a guard, always.
bool Enter(DownloadGuard* guard, HINTERNET handle) { return guard == nullptr || guard->Enter(handle); }
// After the call: true when it was given up meanwhile, and the handle closed.
bool Left(DownloadGuard* guard) { return guard != nullptr && guard->Leave(); }

// Reads the whole body into a block grown before each read. On failure
// returns where, with the block (if any) still in *buffer for the caller to
// free; *requestClosed says whether the guard closed the request.
DownloadFailure ReadBody(HINTERNET request, char** buffer, uint64_t* total, DownloadGuard* guard, bool* requestClosed) {
    using Step = DownloadFailure::Step;
    for (;;) {
        auto* grown = static_cast<char*>(std::realloc(*buffer, *total + kChunk));
        if (grown == nullptr) return {Step::kGrow, 0};
        *buffer = grown;
        DWORD read = 0;
        if (!Enter(guard, request)) return {Step::kGivenUp, 0};
        const BOOL ok = InternetReadFile(request, *buffer + *total, kChunk, &read);
        // Read before the guard's lock, which may set it on some systems.
        const DWORD error = GetLastError();
        if (Left(guard)) {
            *requestClosed = true;
            return {Step::kGivenUp, 0};
        }
        if (!ok) return {Step::kRead, error};
        if (read > kChunk) return {Step::kRead, error};  // never trust a count beyond the buffer
        *total += read;
        // The limit is tested before the end, so it holds whichever chunk crosses it.
        if (*total > kDownloadLimit) return {Step::kTooLong, 0};
        if (read != 0) continue;
        grown = static_cast<char*>(std::realloc(*buffer, *total + 1));
        if (grown == nullptr) return {Step::kGrow, 0};
        *buffer = grown;
        (*buffer)[*total] = '\0';
        return {Step::kNone, 0};
    }
}

}  // namespace

bool DownloadGuard::GiveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (givenUp_ || finished_) return false;
    givenUp_ = true;
    // Closed under the lock: the download's Leave waits for it, and then
    // knows the handle is closed and never closes it again.
    if (inside_ != nullptr) InternetCloseHandle(inside_);
    return true;
}

void DownloadGuard::Reset() {
    inside_ = nullptr;
    givenUp_ = false;
    finished_ = false;
}

bool DownloadGuard::Enter(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (givenUp_) return false;
    inside_ = handle;
    return true;
}

bool DownloadGuard::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    inside_ = nullptr;
    // Enter refuses once given up, so a give-up seen here came during the
    // call, and closed its handle.
    return givenUp_;
}

bool DownloadGuard::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    return !givenUp_;
}

char* HttpDownload(const char* url, uint64_t* length, DownloadFailure* failure, DownloadGuard* guard) {
    using Step = DownloadFailure::Step;
    char* buffer = nullptr;
    uint64_t total = 0;
    DownloadFailure outcome;
    if (HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
        SetTimeouts(session);
        bool sessionClosed = false;
        HINTERNET request = nullptr;
        if (Enter(guard, session)) {
            request = InternetOpenUrlA(session, url, nullptr, 0, INTERNET_FLAG_RESYNCHRONIZE, 0);
            const DWORD error = GetLastError();
            if (Left(guard)) {
                // The guard closed the session. A request the open returned
                // all the same is not closed again: Wine closes a handle's
                // children with it, and its number may be another's by now.
                sessionClosed = true;
                request = nullptr;
                outcome.step = Step::kGivenUp;
            } else if (request == nullptr) {
                outcome = {Step::kOpen, error};
            }
        } else {
            outcome.step = Step::kGivenUp;
        }
        if (request != nullptr) {
            bool requestClosed = false;
            outcome = ReadBody(request, &buffer, &total, guard, &requestClosed);
            if (!requestClosed) InternetCloseHandle(request);
        }
        if (!sessionClosed) InternetCloseHandle(session);
    } else {
        outcome = {Step::kSession, GetLastError()};
    }
    // Given up at any point, the download brings nothing, whatever came.
    if (guard != nullptr && !guard->Finish()) outcome = {Step::kGivenUp, 0};
    if (outcome.step != Step::kNone) {
        std::free(buffer);
        buffer = nullptr;
        total = 0;
    }
    if (length != nullptr) *length = total;
    if (failure != nullptr) *failure = outcome;
    return buffer;
}
