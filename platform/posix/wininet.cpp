// WinInet's synchronous calls over libcurl: a session carries the agent and
// the time-outs; a request is a multi handle of its own with one transfer a
// URL (the one opened, then one for each redirect followed), and the body of
// the last is pulled by InternetReadFile rather than read ahead. Between reads the
// transfer stands still (paused, or simply not driven), so the server waits
// on a full socket as it would for a slow WinInet reader. A handle closed
// from another thread while a call uses it ends that call, as Windows
// documents; it is freed when the last call inside it has left.
#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fail_calls.h"
#include "win_api.h"
#include "wininet_control.h"
#include "wininet_stalls.h"

namespace {

enum class Kind { kSession, kRequest };

// Every handle's bookkeeping below (calls inside, closed, children) is
// guarded by this one lock, held only for moments, never across a wait.
std::mutex handlesMutex;

struct Handle {
    explicit Handle(Kind kind) : kind(kind) {}
    Kind kind;
    // Calls inside the handle now; a closed handle is freed when the last leaves.
    int callsInside = 0;
    bool closed = false;
    // Set by the close, for a call inside to end on.
    std::atomic<bool> cancelled{false};
    // The multi handle a call inside waits on, for the close to wake it.
    CURLM* waitingOn = nullptr;
};

struct Request;

// Milliseconds a wait for the server may last; 0 is none, as under Wine,
// which applies no time-out of its own.
struct Timeouts {
    DWORD connect = 0;
    DWORD send = 0;
    DWORD receive = 0;
};

struct Session : Handle {
    Session() : Handle(Kind::kSession) {}
    std::string agent;
    bool hasAgent = false;
    Timeouts timeouts;
    // Its requests not yet closed: closing the session closes them, as
    // Wine's WinInet does.
    std::vector<Request*> children;
};

// The caller's buffer for the length of one InternetReadFile.
struct ReadBuffer {
    char* destination = nullptr;
    size_t capacity = 0;
    size_t filled = 0;
};

// One exchange with the server for one URL: the URL the caller opened, and
// one more for each redirect followed, so nothing of one response carries
// over into the next. Its curl handle runs on its request's multi handle,
// whose connections it may reuse.
struct Transfer {
    Transfer(CURLM* multi, std::string url, const Timeouts* timeouts)
        : multi(multi), url(std::move(url)), timeouts(timeouts) {}
    ~Transfer() {
        if (easy == nullptr) return;
        if (added) curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURLM* multi;
    CURL* easy = nullptr;
    bool added = false;
    std::string url;
    const Timeouts* timeouts;  // its request's, which may change while it runs
    // Set whenever the server sent anything, or the connection came to
    // stand, with the tick of that moment.
    bool progressed = false;
    DWORD eventTick = 0;
    // What the connection's socket had received when last looked at.
    uint64_t bytesReceived = 0;
    // A header line came; without one the response has no status line, and
    // its first line, taken for one, is not the body.
    bool sawHeader = false;
    bool firstLineDropped = false;
    // The connection stands and the request is about to be sent.
    bool connected = false;
    // The headers of the response the transfer ends on (not an interim 1xx)
    // have all arrived.
    bool headersDone = false;
    // The Location of the response whose headers are arriving, and where a
    // redirect that is to be followed leads (the transfer then ends).
    std::string location;
    std::string redirectTo;
    // The socket of the transfer's connection, as curl made it.
    curl_socket_t socket = CURL_SOCKET_BAD;
    // The read being served, if any.
    ReadBuffer* reader = nullptr;
    // The rest of a piece that did not fit the reader's buffer; drained
    // before the transfer is driven again, so it never holds more than the
    // one piece curl handed over.
    std::string pending;
    size_t pendingOffset = 0;
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    // Ended by a close of the handle its call was made on.
    bool cancelled = false;
    // The first problem OpenSSL found with the server's chain (X509_V_ERR_),
    // 0 when none: what tells the certificate failures apart.
    long certificateError = 0;
    // The test CA trusted beside the system's store, as it was at the start.
    std::shared_ptr<const std::string> testCa;
};

// A request handle: the multi handle its transfers run on, and the transfer
// whose response is the caller's.
struct Request : Handle {
    Request() : Handle(Kind::kRequest) {}
    ~Request() {
        transfer.reset();
        if (multi != nullptr) curl_multi_cleanup(multi);
    }
    CURLM* multi = nullptr;
    Timeouts timeouts;
    std::unique_ptr<Transfer> transfer;
    Session* parent = nullptr;  // until either is closed
};

// The test CA a host hands over (SkyloomWinInetTrustTestCa), PEM; null for none.
std::mutex testCaMutex;
std::shared_ptr<const std::string> testCa;

// Set by a host that wants Wine's WinInet, which applies no time-out and
// lets a call go on when its handle is closed from another thread.
std::atomic<bool> asUnderWine{false};

std::once_flag curlInitOnce;
bool curlReady = false;

// WinInet follows at most this many redirects here; Wine's follows a loop
// for ever.
constexpr int kMaxRedirects = 30;

bool InitCurl() {
    std::call_once(curlInitOnce, [] { curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return curlReady;
}

size_t OnBody(char* piece, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->progressed = true;
    transfer->eventTick = GetTickCount();
    const size_t whole = size * count;
    ReadBuffer* reader = transfer->reader;
    // Nobody is asking (the open is still waiting for headers) or the
    // reader's buffer is full: curl keeps the piece and stops receiving.
    if (reader == nullptr || reader->filled == reader->capacity) {
        transfer->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // WinInet reads the first line of a response without a status line as
    // its status line, and returns only the bytes after it.
    char* data = piece;
    size_t length = whole;
    if (!transfer->sawHeader && !transfer->firstLineDropped) {
        const void* newline = std::memchr(data, '\n', length);
        if (newline == nullptr) return whole;
        transfer->firstLineDropped = true;
        size_t skipped = static_cast<const char*>(newline) + 1 - data;
        data += skipped;
        length -= skipped;
        if (length == 0) return whole;
    }
    size_t taken = std::min(reader->capacity - reader->filled, length);
    std::memcpy(reader->destination + reader->filled, data, taken);
    reader->filled += taken;
    // A piece can only be accepted whole, so its tail waits here. The buffer
    // is full now, so any further piece is paused rather than appended.
    if (taken < length) {
        transfer->pending.assign(data + taken, length - taken);
        transfer->pendingOffset = 0;
    }
    return whole;
}

// The absolute URL a redirect from base to location leads to, when it is one
// WinInet follows (http or https); empty otherwise.
std::string FollowableRedirect(const std::string& base, const std::string& location) {
    CURLU* url = curl_url();
    if (url == nullptr) return "";
    std::string followed;
    char* scheme = nullptr;
    char* full = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0) &&
        curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK)
        followed = full;
    curl_free(scheme);
    curl_free(full);
    curl_url_cleanup(url);
    return followed;
}

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && strncasecmp(text, prefix, prefixLength) == 0;
}

size_t OnHeader(char* line, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->progressed = true;
    transfer->eventTick = GetTickCount();
    transfer->sawHeader = true;
    size_t length = size * count;
    if (StartsWithNoCase(line, length, "location:")) {
        std::string value(line + 9, length - 9);
        size_t begin = value.find_first_not_of(" \t");
        size_t end = value.find_last_not_of(" \t\r\n");
        transfer->location = begin == std::string::npos ? "" : value.substr(begin, end - begin + 1);
    }
    bool blank = (length == 2 && line[0] == '\r') || (length == 1 && line[0] == '\n');
    if (!blank) return length;
    // End of one response's headers. An interim 1xx is followed by the real
    // response; a 3xx to an http or https URL is followed by a new transfer,
    // so its body is not the caller's. Every other response is the caller's,
    // a redirect WinInet refuses to follow (to file://, ftp://) included.
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    std::string location;
    location.swap(transfer->location);
    if (status / 100 == 1) return length;
    if (status / 100 == 3 && !location.empty()) {
        transfer->redirectTo = FollowableRedirect(transfer->url, location);
        // Ends this transfer at once: its body is not wanted.
        if (!transfer->redirectTo.empty()) return 0;
    }
    transfer->headersDone = true;
    return length;
}

// Bytes that reached the socket, whether curl has made them a header line,
// a body piece or nothing yet: WinInet's receive time-out runs per socket
// read, so every byte restarts it. 0 when it cannot be told.
uint64_t SocketBytesReceived(curl_socket_t socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (socket == CURL_SOCKET_BAD || getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_bytes_received;
}

// Bytes that reached the socket since last looked at are progress, at this
// tick. Looked at before every wait, too: bytes curl took in the round just
// driven (a TLS session ticket, read with the first wait for the answer)
// came before the wait, whatever tick a host has moved to by its end.
void NoteSocketProgress(Transfer* transfer) {
    uint64_t received = SocketBytesReceived(transfer->socket);
    if (received == transfer->bytesReceived) return;
    transfer->bytesReceived = received;
    transfer->progressed = true;
    transfer->eventTick = GetTickCount();
}

// One round of the transfer: does what can be done now, then waits for the
// socket or curl's own timers unless the caller already has what it waits for.
void Drive(Transfer* transfer, bool (*satisfied)(const Transfer*)) {
    int running = 0;
    curl_multi_perform(transfer->multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(transfer->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        transfer->done = true;
        transfer->result = message->data.result;
    }
    if (transfer->done || satisfied(transfer)) return;
    NoteSocketProgress(transfer);
    // The bound only makes curl look again; curl's own timers come first.
    // Time-outs are counted on GetTickCount, which a host may drive as
    // virtual time, so a waiting transfer looks at it often.
    const Timeouts& t = *transfer->timeouts;
    bool timed = t.connect != 0 || t.send != 0 || t.receive != 0;
    NoteWaiting(transfer, transfer->socket);
    curl_multi_poll(transfer->multi, nullptr, 0, timed ? 20 : 1000, nullptr);
    NoteWaitOver(transfer);
}

// How a transfer that ended went: a body cut short by the server (fewer
// bytes than announced, or a close inside a chunk) is what WinInet returns
// as the whole reply.
bool EndedWell(const Transfer* transfer) {
    if (transfer->cancelled) return false;
    return transfer->result == CURLE_OK || (transfer->result == CURLE_PARTIAL_FILE && transfer->headersDone);
}

// What WinInet says of a server's certificate that OpenSSL refused (or, with
// no problem in the chain, that curl refused for its name), as Wine's
// WinInet says it (measured under Wine 8.0: docs/wininet-standin.md).
DWORD CertificateErrorOf(long problem) {
    switch (problem) {
        case X509_V_OK:
        case X509_V_ERR_HOSTNAME_MISMATCH:
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        // A chain that ends in a root nobody trusts.
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            return ERROR_INTERNET_INVALID_CA;
        // A certificate whose issuer is nowhere: sent alone, not trusted.
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return ERROR_INTERNET_SEC_CERT_REV_FAILED;
        default:
            return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

// What WinInet says, through GetLastError, of a transfer that did not end well.
DWORD ErrorOf(const Transfer* transfer) {
    if (transfer->cancelled) return ERROR_INTERNET_OPERATION_CANCELLED;
    switch (transfer->result) {
        case CURLE_PEER_FAILED_VERIFICATION:
            return CertificateErrorOf(transfer->certificateError);
        // No TLS could be set up: a server that does not speak it, a
        // handshake broken off or refused.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
            return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        // Wine's says 12030 for a reset inside TLS (measured, Wine 8.0).
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return strncasecmp(transfer->url.c_str(), "https:", 6) == 0 ? ERROR_INTERNET_CONNECTION_ABORTED
                                                                        : ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_PARTIAL_FILE:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// Fails a call as WinInet does: FALSE or null, and why for GetLastError.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
HINTERNET FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// The time-out for what the transfer waits for now: the connection, then
// the server. The send time-out is kept but never runs: a request of ours is
// one small GET, which the socket takes whole at once.
DWORD CurrentLimit(const Transfer* transfer) {
    if (asUnderWine.load()) return 0;
    return transfer->connected ? transfer->timeouts->receive : transfer->timeouts->connect;
}

// Drives the transfer until satisfied or done. A wait in which the server
// sends nothing for longer than the time-out of its stage ends the transfer
// as failed: Windows documents a time-out as failing the call. So does a
// close of `used`, the handle the call is made on, from another thread.
void Await(Transfer* transfer, bool (*satisfied)(const Transfer*), const Handle* used) {
    // Known as pending from before the time-out's first tick is read to
    // after its last, so that a host never moves virtual time past a wait it
    // cannot see.
    NoteInCall(transfer);
    struct Over {
        const Transfer* transfer;
        ~Over() { NoteCallOver(transfer); }
    } over{transfer};
    DWORD since = GetTickCount();
    DWORD limit = CurrentLimit(transfer);
    while (!transfer->done && !satisfied(transfer)) {
        if (used->cancelled.load() && !asUnderWine.load()) {
            transfer->done = true;
            transfer->cancelled = true;
            break;
        }
        transfer->progressed = false;
        Drive(transfer, satisfied);
        NoteSocketProgress(transfer);
        DWORD stage = CurrentLimit(transfer);
        if (transfer->progressed || stage != limit) {
            since = transfer->eventTick;
            limit = stage;
        } else if (limit != 0 && GetTickCount() - since >= limit && !transfer->done && !satisfied(transfer)) {
            transfer->done = true;
            transfer->result = CURLE_OPERATION_TIMEDOUT;
        }
    }
}

// WinInet sends spaces in the path and query as %20; libcurl refuses them raw.
std::string EscapeSpaces(const char* url) {
    std::string escaped;
    for (const char* c = url; *c != '\0'; ++c) {
        if (*c == ' ')
            escaped += "%20";
        else
            escaped += *c;
    }
    return escaped;
}

// Where the verify callback finds its transfer, on the connection's context.
int TransferIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Keeps OpenSSL's verdict on each certificate and notes the first problem.
int OnVerify(int preverified, X509_STORE_CTX* store) {
    if (preverified) return preverified;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* transfer =
        ssl != nullptr ? static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TransferIndex())) : nullptr;
    if (transfer != nullptr && transfer->certificateError == 0)
        transfer->certificateError = X509_STORE_CTX_get_error(store);
    return preverified;
}

// Each connection's TLS set-up, after curl has loaded the system's store:
// the test CA beside it, and the verify callback that tells problems apart.
CURLcode OnSslContext(CURL*, void* context, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    auto* ssl = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(ssl, TransferIndex(), transfer);
    SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, OnVerify);
    if (transfer->testCa == nullptr) return CURLE_OK;
    BIO* pem = BIO_new_mem_buf(transfer->testCa->data(), static_cast<int>(transfer->testCa->size()));
    if (pem == nullptr) return CURLE_OUT_OF_MEMORY;
    X509_STORE* store = SSL_CTX_get_cert_store(ssl);
    while (X509* certificate = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    BIO_free(pem);
    return CURLE_OK;
}

int OnSocket(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<Transfer*>(user)->socket = socket;
    return CURL_SOCKOPT_OK;
}

int OnConnected(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->connected = true;
    transfer->eventTick = GetTickCount();
    return CURL_PREREQFUNC_OK;
}

// Makes the transfer's curl handle for its URL and puts it on the multi
// handle, where the next Drive starts it. False when curl refuses.
bool Start(Transfer* transfer, const Session* session) {
    CURL* easy = transfer->easy = curl_easy_init();
    if (easy == nullptr) return false;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str()) == CURLE_OK;
    // Pausing needs a network protocol (not file://), and these are the
    // schemes the plug-in reaches the service with.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects are followed here, not by curl, which would drop the body of
    // a redirect it refuses, where WinInet returns it.
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // WinInet takes a response without a status line as a body alone.
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L) == CURLE_OK;
    // No signals from worker threads (name resolution would use SIGALRM otherwise).
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // A tunnelling proxy's own response is not the caller's.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    if (session->hasAgent) ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, session->agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocket) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer) == CURLE_OK;
    // The proxy is http_proxy's for both schemes, as Wine's WinInet takes it
    // for the preconfigured access type (curl would read https_proxy for an
    // https URL; "" is none); no_proxy curl still reads itself.
    const char* proxy = std::getenv("http_proxy");
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, proxy != nullptr ? proxy : "") == CURLE_OK;
    // Certificates are checked against the system's store and, when a host
    // handed one over, the test CA. curl keeps the store it read for the
    // request's multi handle, so a redirect's new connection does not read
    // the system's store again.
    {
        std::lock_guard<std::mutex> lock(testCaMutex);
        transfer->testCa = testCa;
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnSslContext) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, transfer) == CURLE_OK;
    if (!ok || curl_multi_add_handle(transfer->multi, easy) != CURLM_OK) return false;
    transfer->added = true;
    return true;
}

void Destroy(Handle* handle) {
    if (handle->kind == Kind::kSession)
        delete static_cast<Session*>(handle);
    else
        delete static_cast<Request*>(handle);
}

// A call comes into the handle; false when it is closed already (freed
// handles are the caller's fault, as a stale handle is on Windows).
bool Enter(Handle* handle) {
    std::lock_guard<std::mutex> lock(handlesMutex);
    if (handle->closed) return false;
    ++handle->callsInside;
    return true;
}

// The call leaves; the last to leave a closed handle frees it.
void Leave(Handle* handle) {
    bool free = false;
    {
        std::lock_guard<std::mutex> lock(handlesMutex);
        handle->waitingOn = nullptr;
        free = --handle->callsInside == 0 && handle->closed;
    }
    if (free) Destroy(handle);
}

// Leaves the handle at the end of the call's scope.
struct Inside {
    explicit Inside(Handle* handle) : handle(handle) {}
    Handle* handle;
    ~Inside() { Leave(handle); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

// The call inside the handle, if any, waits on multi from now on.
void WaitOn(Handle* handle, CURLM* multi) {
    std::lock_guard<std::mutex> lock(handlesMutex);
    handle->waitingOn = multi;
}

// Marks the handle closed and wakes a call inside it, which ends at once;
// true when no call is inside and it can go now. handlesMutex held.
bool CloseLocked(Handle* handle) {
    handle->closed = true;
    handle->cancelled.store(true);
    if (handle->waitingOn != nullptr) curl_multi_wakeup(handle->waitingOn);
    return handle->callsInside == 0;
}

size_t TakePending(Transfer* transfer, char* buffer, size_t size) {
    size_t taken = std::min(size, transfer->pending.size() - transfer->pendingOffset);
    std::memcpy(buffer, transfer->pending.data() + transfer->pendingOffset, taken);
    transfer->pendingOffset += taken;
    if (transfer->pendingOffset == transfer->pending.size()) {
        transfer->pending.clear();
        transfer->pending.shrink_to_fit();
        transfer->pendingOffset = 0;
    }
    return taken;
}

}  // namespace

extern "C" HINTERNET InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
    if (FailThisCall(FailPoint::kInternetOpen)) return FailHandle(ERROR_INTERNET_INTERNAL_ERROR);
    if (!InitCurl()) return FailHandle(ERROR_INTERNET_INTERNAL_ERROR);
    auto* session = new (std::nothrow) Session;
    if (session == nullptr) return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
    if (agent != nullptr) {
        session->agent = agent;
        session->hasAgent = true;
    }
    return session;
}

// There is no cache here, so INTERNET_FLAG_RESYNCHRONIZE and its kind change nothing.
extern "C" HINTERNET InternetOpenUrlA(HINTERNET sessionHandle, LPCSTR url, LPCSTR, DWORD, DWORD, DWORD_PTR) {
    if (FailThisCall(FailPoint::kInternetOpenUrl)) return FailHandle(ERROR_INTERNET_INTERNAL_ERROR);
    auto* session = static_cast<Session*>(sessionHandle);
    if (session == nullptr || session->kind != Kind::kSession || !Enter(session))
        return FailHandle(ERROR_INVALID_HANDLE);
    // Declared first, so the session forgets its multi handle before it goes.
    std::unique_ptr<Request> request;
    Inside inside{session};
    if (url == nullptr) return FailHandle(ERROR_INVALID_PARAMETER);
    request.reset(new (std::nothrow) Request);
    if (request == nullptr) return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
    request->timeouts = session->timeouts;
    request->multi = curl_multi_init();
    if (request->multi == nullptr) return FailHandle(ERROR_INTERNET_INTERNAL_ERROR);
    WaitOn(session, request->multi);
    // Until the response has begun, so that failing to connect, or a broken
    // redirect, shows here. Body arriving meanwhile pauses the transfer (no
    // reader yet).
    auto begun = [](const Transfer* t) { return t->headersDone || t->paused; };
    std::string next = EscapeSpaces(url);
    for (int redirects = 0;; ++redirects) {
        std::unique_ptr<Transfer> transfer(new (std::nothrow) Transfer(request->multi, next, &request->timeouts));
        if (transfer == nullptr) return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
        if (!Start(transfer.get(), session))
            return FailHandle(redirects == 0 ? ERROR_INTERNET_INTERNAL_ERROR : ERROR_HTTP_REDIRECT_FAILED);
        Await(transfer.get(), begun, session);
        if (transfer->redirectTo.empty()) {
            request->transfer = std::move(transfer);
            break;
        }
        if (redirects == kMaxRedirects) return FailHandle(ERROR_HTTP_REDIRECT_FAILED);
        next = transfer->redirectTo;
    }
    const Transfer& response = *request->transfer;
    if (response.done && !EndedWell(&response)) return FailHandle(ErrorOf(&response));
    std::lock_guard<std::mutex> lock(handlesMutex);
    // A session closed meanwhile gives no request: the open counts as
    // cancelled even when its response came first (Wine's returns a handle
    // that is closed already).
    if (session->closed) return FailHandle(ERROR_INTERNET_OPERATION_CANCELLED);
    request->parent = session;
    session->children.push_back(request.get());
    return request.release();
}

extern "C" BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    auto* request = static_cast<Request*>(file);
    if (bytesRead != nullptr) *bytesRead = 0;
    if (FailThisCall(FailPoint::kInternetReadFile)) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    if (request == nullptr || request->kind != Kind::kRequest || !Enter(request)) return Fail(ERROR_INVALID_HANDLE);
    Inside inside{request};
    if (bytesRead == nullptr || (buffer == nullptr && bytesToRead != 0)) return Fail(ERROR_INVALID_PARAMETER);
    if (bytesToRead == 0) return TRUE;
    Transfer* transfer = request->transfer.get();
    auto* out = static_cast<char*>(buffer);
    if (!transfer->pending.empty()) {
        *bytesRead = static_cast<DWORD>(TakePending(transfer, out, bytesToRead));
        return TRUE;
    }
    ReadBuffer read{out, bytesToRead, 0};
    transfer->reader = &read;
    WaitOn(request, request->multi);
    if (transfer->paused) {
        transfer->paused = false;
        // Hands over what curl kept at the pause, before this returns.
        curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
    }
    Await(
        transfer, [](const Transfer* t) { return t->reader->filled > 0; }, request);
    transfer->reader = nullptr;
    *bytesRead = static_cast<DWORD>(read.filled);
    if (read.filled > 0 || EndedWell(transfer)) return TRUE;
    return Fail(ErrorOf(transfer));
}

extern "C" BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
    if (FailThisCall(FailPoint::kInternetSetOption)) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    auto* any = static_cast<Handle*>(handle);
    if (any == nullptr || !Enter(any)) return Fail(ERROR_INVALID_HANDLE);
    Inside inside{any};
    if (buffer == nullptr || bufferLength != sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    Timeouts& timeouts =
        any->kind == Kind::kSession ? static_cast<Session*>(any)->timeouts : static_cast<Request*>(any)->timeouts;
    DWORD value = 0;
    std::memcpy(&value, buffer, sizeof value);
    // WinInet reads 0xFFFFFFFF as "no time-out".
    if (value == 0xFFFFFFFF) value = 0;
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            timeouts.connect = value;
            return TRUE;
        case INTERNET_OPTION_SEND_TIMEOUT:
            timeouts.send = value;
            return TRUE;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            timeouts.receive = value;
            return TRUE;
        default:
            return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
}

extern "C" BOOL InternetCloseHandle(HINTERNET handle) {
    auto* any = static_cast<Handle*>(handle);
    if (any == nullptr) return Fail(ERROR_INVALID_HANDLE);
    std::vector<Handle*> freed;
    {
        std::lock_guard<std::mutex> lock(handlesMutex);
        // Closed already, a call still inside: closing twice is the caller's fault.
        if (any->closed) return Fail(ERROR_INVALID_HANDLE);
        if (any->kind == Kind::kSession) {
            for (Request* child : static_cast<Session*>(any)->children) {
                child->parent = nullptr;
                if (CloseLocked(child)) freed.push_back(child);
            }
            static_cast<Session*>(any)->children.clear();
        } else if (Session* parent = static_cast<Request*>(any)->parent) {
            std::erase(parent->children, static_cast<Request*>(any));
            static_cast<Request*>(any)->parent = nullptr;
        }
        if (CloseLocked(any)) freed.push_back(any);
    }
    for (Handle* gone : freed) Destroy(gone);
    // A close asked to fail says so, but the handle is gone all the same:
    // there is nothing a caller could do with it.
    return FailThisCall(FailPoint::kInternetCloseHandle) ? Fail(ERROR_INTERNET_INTERNAL_ERROR) : TRUE;
}

extern "C" void SkyloomWinInetActAsUnderWine(bool asWine) { asUnderWine.store(asWine); }

extern "C" void SkyloomWinInetTrustTestCa(const char* pem) {
    std::lock_guard<std::mutex> lock(testCaMutex);
    testCa = pem != nullptr && *pem != '\0' ? std::make_shared<const std::string>(pem) : nullptr;
}
