// A scripted WinInet: see fake_wininet.h.
#include "fake_wininet.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "fail_calls.h"
#include "win_api.h"

namespace fake_wininet {
namespace {

// One lock guards the script, the record and the read position; every exported call takes it, and
// `Inside` copies the hook under it so the hook can run unlocked and call back into these
// functions without deadlocking on this non-recursive mutex.
std::mutex mutex;
Script script;
Record record;
// Index of the next scripted read; `Set` puts it back to 0 along with the record.
size_t nextRead = 0;
// Handles are addresses of these two objects, so a mix-up shows.
char sessionHandle, requestHandle;

// Fails a call as WinInet does: the failing result, and why for GetLastError.
template <typename Result>
Result Failed(Result result, DWORD error = ERROR_INTERNET_INTERNAL_ERROR) {
    // The error is set just before returning, so the caller's `GetLastError` reads it right after
    // the failing result.
    SetLastError(error);
    return result;
}

}  // namespace

void Set(const Script& newScript) {
    std::lock_guard<std::mutex> lock(mutex);
    script = newScript;
    record = Record{};
    nextRead = 0;
}

void SetBody(const std::string& body, size_t chunk) {
    Script replied;
    // A body of 40000 bytes with chunk 16384 becomes reads of 16384, 16384 and 7232 bytes; an
    // empty body gives no reads, so the first read already delivers 0 bytes.
    for (size_t at = 0; at < body.size(); at += chunk) replied.reads.push_back(body.substr(at, chunk));
    Set(replied);
}

Record Recorded() {
    std::lock_guard<std::mutex> lock(mutex);
    return record;
}

}  // namespace fake_wininet

using namespace fake_wininet;

extern "C" HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags) {
    std::lock_guard<std::mutex> lock(mutex);
    // A null agent is stored as "(null)", because a `std::string` cannot be built from a null
    // pointer.
    record.agent = agent != nullptr ? agent : "(null)";
    record.accessType = accessType;
    record.proxyGiven = proxy != nullptr;
    record.bypassGiven = proxyBypass != nullptr;
    record.sessionFlags = flags;
    // The arguments are recorded before the failure check, so a failed open still shows what was
    // asked; `openHandles` counts only opens that succeed.
    if (FailThisCall(FailPoint::kInternetOpen)) return Failed<HINTERNET>(nullptr);
    ++record.openHandles;
    return &sessionHandle;
}

namespace {

// The script's hook for a call, taken under the lock, run outside it.
std::function<void(const std::string&)> Inside() {
    std::lock_guard<std::mutex> lock(mutex);
    return script.inside;
}

HINTERNET OpenUrl(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags, DWORD_PTR context) {
    std::lock_guard<std::mutex> lock(mutex);
    if (session != &sessionHandle) return Failed<HINTERNET>(nullptr, ERROR_INVALID_HANDLE);
    record.url = url;
    // Counting the options now shows which `InternetSetOptionA` calls came before the open and
    // which came after it.
    record.optionsAtOpen = record.options.size();
    record.headersGiven = headers != nullptr;
    record.headersLength = headersLength;
    record.urlFlags = flags;
    record.context = context;
    if (FailThisCall(FailPoint::kInternetOpenUrl)) return Failed<HINTERNET>(nullptr);
    ++record.openHandles;
    return &requestHandle;
}

BOOL ReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    std::lock_guard<std::mutex> lock(mutex);
    // Each requested size is recorded even when the call then fails, and `bytesRead` is 0 on every
    // failure.
    record.readSizes.push_back(bytesToRead);
    *bytesRead = 0;
    if (file != &requestHandle) return Failed<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    if (FailThisCall(FailPoint::kInternetReadFile)) return Failed<BOOL>(FALSE);
    if (nextRead >= script.reads.size()) return TRUE;
    const std::string& read = script.reads[nextRead++];
    // A scripted read larger than the buffer is cut and its rest is dropped: 100 scripted bytes
    // into a 64-byte buffer deliver 64, and the next call moves on to the next read.
    size_t size = std::min<size_t>(read.size(), bytesToRead);
    std::memcpy(buffer, read.data(), size);
    *bytesRead = static_cast<DWORD>(size);
    return TRUE;
}

}  // namespace

extern "C" HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                                      DWORD_PTR context) {
    HINTERNET request = OpenUrl(session, url, headers, headersLength, flags, context);
    // The hook may call WinInet and overwrite the last error, so the error is saved here and
    // restored before returning; the hook runs on failed calls too.
    const DWORD error = GetLastError();
    if (auto inside = Inside()) inside("open");
    SetLastError(error);
    return request;
}

extern "C" BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    BOOL read = ReadFile(file, buffer, bytesToRead, bytesRead);
    const DWORD error = GetLastError();
    if (auto inside = Inside()) inside("read");
    SetLastError(error);
    return read;
}

extern "C" BOOL InternetCloseHandle(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(mutex);
    if (handle != &sessionHandle && handle != &requestHandle) return Failed<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    record.closed.push_back(handle == &sessionHandle ? "session" : "request");
    // The handle counts as closed before the failure check, so a failing close still releases it.
    --record.openHandles;
    // Released all the same, as the stand-in's.
    return FailThisCall(FailPoint::kInternetCloseHandle) ? Failed<BOOL>(FALSE) : TRUE;
}

extern "C" BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
    std::lock_guard<std::mutex> lock(mutex);
    Option set;
    set.handle = handle == &sessionHandle ? "session" : handle == &requestHandle ? "request" : "other";
    set.option = option;
    set.length = bufferLength;
    // The value is kept only when the buffer is exactly one `DWORD`; for any other length it stays
    // 0, and `length` shows what was passed.
    if (buffer != nullptr && bufferLength == sizeof(DWORD)) std::memcpy(&set.value, buffer, sizeof(DWORD));
    record.options.push_back(set);
    return FailThisCall(FailPoint::kInternetSetOption) ? Failed<BOOL>(FALSE) : TRUE;
}
