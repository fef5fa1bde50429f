// A small HTTP/1.1 server over POSIX sockets, one request per connection,
// and TLS (OpenSSL) inside a CONNECT tunnel.
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "test_ca.h"

namespace loopback {

namespace {

// Generous for a GET; anything larger is not a request of ours.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Unknown";
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// As a query string is decoded: %XX is a byte, '+' a space, and a '%' that
// starts no escape stays as it is.
std::string PercentDecode(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Bytes sent on the connection that the client has not acknowledged yet;
// 0 when it cannot be told.
int UnacknowledgedBytes(int client) {
    int bytes = 0;
    return ioctl(client, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

// The port a client connected from; 0 when it cannot be told.
uint16_t PeerPort(int client) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getpeername(client, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

Reply PlainReply(int status) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    return reply;
}

// The bytes a reply puts on the wire: its raw bytes, or a response built
// from its status, type, body and redirect; at most sendOnly of them.
std::string ResponseBytes(const Reply& reply) {
    std::string response;
    if (reply.raw) {
        response = *reply.raw;
    } else {
        bool redirect = !reply.location.empty();
        int status = redirect ? 302 : reply.status;
        response = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
        response += "Content-Type: " + reply.contentType + "\r\n";
        response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (redirect) response += "Location: " + reply.location + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += reply.cutShort ? reply.body.substr(0, reply.body.size() / 2) : reply.body;
    }
    if (reply.sendOnly < response.size()) response.resize(reply.sendOnly);
    return response;
}

// Parses the request line and headers (without the blank line that ends them).
bool ParseRequest(const std::string& head, Request& request) {
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    size_t firstSpace = line.find(' ');
    size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string::npos || lastSpace == firstSpace) return false;
    request.method = line.substr(0, firstSpace);
    request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    if (line.compare(lastSpace + 1, 5, "HTTP/") != 0 || request.method.empty() || request.target.empty()) return false;

    while (lineEnd != std::string::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string header = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        size_t colon = header.find(':');
        if (colon == std::string::npos) continue;
        std::string name = header.substr(0, colon);
        request.headers.emplace_back(name, Trim(header.substr(colon + 1)));
        if (strcasecmp(name.c_str(), "Host") == 0) request.host = Trim(header.substr(colon + 1));
        if (strcasecmp(name.c_str(), "User-Agent") == 0) request.userAgent = Trim(header.substr(colon + 1));
    }

    // Through a proxy the target is the absolute URL; directly, only its path.
    std::string pathAndQuery = request.target;
    size_t scheme = pathAndQuery.find("://");
    if (pathAndQuery[0] != '/' && scheme != std::string::npos) {
        size_t pathStart = pathAndQuery.find_first_of("/?", scheme + 3);
        pathAndQuery = pathStart == std::string::npos ? "/" : pathAndQuery.substr(pathStart);
        if (pathAndQuery[0] == '?') pathAndQuery = "/" + pathAndQuery;
    }
    size_t question = pathAndQuery.find('?');
    request.path = pathAndQuery.substr(0, question);
    request.query = question == std::string::npos ? "" : pathAndQuery.substr(question + 1);
    return true;
}

}  // namespace

struct Server::State {
    Handler handler;
    int listener = -1;
    // Written once by the destructor and never read: from then on every wait
    // below sees it readable and gives up.
    int wakeRead = -1, wakeWrite = -1;
    uint16_t port = 0;
    std::thread acceptor;

    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // Only the acceptor touches this until the destructor has joined it.
    std::list<Connection> connections;

    mutable std::mutex mutex;
    std::vector<Request> requests;
    std::vector<std::string> tunnels;
    Tls tls;
    bool recordingWire = false;
    std::string wire;
    size_t abandoned = 0;
    size_t held = 0;
    // Raised by ReleaseHeld; a held connection ends when it changes.
    std::atomic<uint64_t> releases{0};
    // Requests wait for their answer while set.
    bool holdingAnswers = false;
    bool stopping = false;
    std::condition_variable answersReleased;
    // The client ports of the connections silent on purpose now.
    std::multiset<uint16_t> silentPorts;
    // Raised by Trickle, which also empties trickleSilentPorts: the ports of
    // the trickling connections that wait for it.
    uint64_t trickles = 0;
    std::condition_variable trickled;
    std::multiset<uint16_t> trickleSilentPorts;

    // Marks the connection from port silent for as long as it lives.
    class Silence {
    public:
        Silence(State& state, uint16_t port) : state_(state) {
            std::lock_guard<std::mutex> lock(state_.mutex);
            at_ = state_.silentPorts.insert(port);
        }
        ~Silence() {
            std::lock_guard<std::mutex> lock(state_.mutex);
            state_.silentPorts.erase(at_);
        }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;

    private:
        State& state_;
        std::multiset<uint16_t>::iterator at_;
    };

    enum class Wait { kReady, kTimedOut, kStopping };

    // Waits for events on fd (or only for time to pass when fd is -1), and
    // returns early when the server stops.
    Wait WaitFor(int fd, short events, int timeoutMs) const {
        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {fd, events, 0}};
        for (;;) {
            int ready = poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || fds[0].revents != 0) return Wait::kStopping;
            return ready == 0 ? Wait::kTimedOut : Wait::kReady;
        }
    }

    void RecordWire(const char* bytes, size_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        if (recordingWire) wire.append(bytes, size);
    }

    enum class Sent { kAll, kAbandoned, kStopping };
    enum class Got { kData, kClosed, kTimedOut, kStopping };

    // One connection's bytes: plain, or TLS once a tunnel's handshake is
    // done. TLS runs over memory buffers, so every byte on the socket passes
    // here (the wire's record, a record cut short) and every wait is the
    // server's own, which its stop ends.
    class Channel {
    public:
        Channel(State& state, int fd) : state_(state), fd_(fd) {}
        ~Channel() {
            if (ssl_ != nullptr) SSL_free(ssl_);
        }
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        int Fd() const { return fd_; }
        bool Secure() const { return ssl_ != nullptr; }

        // The server's side of the handshake; false when it did not complete.
        bool Handshake(SSL_CTX* context) {
            ssl_ = SSL_new(context);
            if (ssl_ == nullptr) return false;
            in_ = BIO_new(BIO_s_mem());
            out_ = BIO_new(BIO_s_mem());
            SSL_set_bio(ssl_, in_, out_);
            SSL_set_accept_state(ssl_);
            for (;;) {
                int result = SSL_do_handshake(ssl_);
                if (Flush() != Sent::kAll) return false;
                if (result == 1) return true;
                if (SSL_get_error(ssl_, result) != SSL_ERROR_WANT_READ) return false;
                char raw[16384];
                size_t got = 0;
                if (ReadRaw(raw, sizeof raw, -1, got) != Got::kData) return false;
                BIO_write(in_, raw, static_cast<int>(got));
            }
        }

        // Bytes from the client: some, as soon as any are there, within
        // timeoutMs (-1: however long it takes).
        Got Read(char* buffer, size_t size, int timeoutMs, size_t& got) {
            if (ssl_ == nullptr) return ReadRaw(buffer, size, timeoutMs, got);
            for (;;) {
                int read = SSL_read(ssl_, buffer, static_cast<int>(size));
                if (read > 0) {
                    got = static_cast<size_t>(read);
                    return Got::kData;
                }
                if (SSL_get_error(ssl_, read) != SSL_ERROR_WANT_READ) return Got::kClosed;
                if (Flush() == Sent::kStopping) return Got::kStopping;
                char raw[16384];
                size_t rawGot = 0;
                Got status = ReadRaw(raw, sizeof raw, timeoutMs, rawGot);
                if (status != Got::kData) return status;
                BIO_write(in_, raw, static_cast<int>(rawGot));
            }
        }

        // Sends the bytes whole, waiting for room; inside a tunnel as one
        // record.
        Sent Send(const char* bytes, size_t size) {
            if (ssl_ == nullptr) return SendRaw(bytes, size);
            if (size > 0 && SSL_write(ssl_, bytes, static_cast<int>(size)) <= 0) return Sent::kAbandoned;
            return Flush();
        }

        // Inside a tunnel: the bytes as one record, of which only the first
        // half goes out.
        Sent SendHalfARecord(const std::string& bytes) {
            if (SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) <= 0) return Sent::kAbandoned;
            std::string record = TakeOut();
            return SendRaw(record.data(), record.size() / 2);
        }

        // Inside a tunnel, says the end (close_notify), as a server that
        // closes cleanly does.
        void SayGoodbye() {
            if (ssl_ == nullptr) return;
            SSL_shutdown(ssl_);
            Flush();
        }

        Got ReadRaw(char* buffer, size_t size, int timeoutMs, size_t& got) {
            for (;;) {
                Wait wait = state_.WaitFor(fd_, POLLIN, timeoutMs);
                if (wait != Wait::kReady) return wait == Wait::kTimedOut ? Got::kTimedOut : Got::kStopping;
                ssize_t read = recv(fd_, buffer, size, 0);
                if (read < 0 && errno == EINTR) continue;
                if (read <= 0) return Got::kClosed;
                state_.RecordWire(buffer, static_cast<size_t>(read));
                got = static_cast<size_t>(read);
                return Got::kData;
            }
        }

    private:
        Sent SendRaw(const char* bytes, size_t size) {
            size_t sent = 0;
            while (sent < size) {
                if (state_.WaitFor(fd_, POLLOUT, -1) != Wait::kReady) return Sent::kStopping;
                ssize_t wrote = send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (wrote < 0) return Sent::kAbandoned;
                state_.RecordWire(bytes + sent, static_cast<size_t>(wrote));
                sent += static_cast<size_t>(wrote);
            }
            return Sent::kAll;
        }

        std::string TakeOut() {
            std::string bytes(static_cast<size_t>(BIO_pending(out_)), '\0');
            if (!bytes.empty()) BIO_read(out_, bytes.data(), static_cast<int>(bytes.size()));
            return bytes;
        }

        Sent Flush() {
            std::string bytes = TakeOut();
            return SendRaw(bytes.data(), bytes.size());
        }

        State& state_;
        int fd_;
        SSL* ssl_ = nullptr;
        BIO* in_ = nullptr;   // owned by ssl_
        BIO* out_ = nullptr;  // owned by ssl_
    };

    void AcceptLoop() {
        while (WaitFor(listener, POLLIN, -1) == Wait::kReady) {
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Finished connections are joined as new ones come, so a long run
            // does not collect threads.
            connections.remove_if([](Connection& connection) {
                if (!connection.finished->load()) return false;
                connection.thread.join();
                return true;
            });
            auto finished = std::make_shared<std::atomic<bool>>(false);
            connections.push_back({std::thread([this, client, finished] {
                                       Serve(client);
                                       close(client);
                                       finished->store(true);
                                   }),
                                   finished});
        }
    }

    // Reads up to the blank line after the headers; false when the client
    // went away first or the server stops.
    bool ReadHead(Channel& channel, std::string& head) const {
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            size_t got = 0;
            if (head.size() > kMaxHeaderBytes || channel.Read(buffer, sizeof buffer, -1, got) != Got::kData)
                return false;
            head.append(buffer, got);
        }
        head.resize(head.find("\r\n\r\n"));
        return true;
    }

    // Sends bytes, all at once or one at a time dribbleMs apart.
    Sent SendAll(Channel& channel, const std::string& bytes, int dribbleMs = 0) const {
        // A record holds at most 16 KiB.
        constexpr size_t kPiece = 16384;
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (dribbleMs > 0 && sent > 0 && WaitFor(-1, 0, dribbleMs) == Wait::kStopping) return Sent::kStopping;
            size_t size = dribbleMs > 0 ? 1 : std::min(kPiece, bytes.size() - sent);
            Sent result = channel.Send(bytes.data() + sent, size);
            if (result != Sent::kAll) return result;
            sent += size;
        }
        return Sent::kAll;
    }

    // Sends nothing more until ReleaseHeld, the server stops or the client
    // leaves; what the client sends meanwhile is read and dropped.
    void Hold(Channel& channel, uint16_t port) {
        uint64_t generation = releases.load();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++held;
        }
        // Silent once the client has every byte: until the last is
        // acknowledged it may still be on its way, however slowly.
        while (UnacknowledgedBytes(channel.Fd()) > 0)
            if (WaitFor(-1, 0, 1) == Wait::kStopping) break;
        Silence silence(*this, port);
        char sink[1024];
        for (;;) {
            if (releases.load() != generation) break;
            size_t got = 0;
            Got status = channel.Read(sink, sizeof sink, 20, got);
            if (status == Got::kTimedOut || status == Got::kData) continue;
            break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        --held;
    }

    // Sends bytes one at a time, each once Trickle is called, silent (and
    // counted so) in between, from the moment the client has every byte
    // before. Ends early when the server stops or the client leaves.
    Sent TrickleAll(Channel& channel, uint16_t port, const std::string& bytes) {
        const int client = channel.Fd();
        // Whether the client has closed its side or reset the connection;
        // what it sends meanwhile is read and dropped.
        auto clientLeft = [&channel] {
            char sink[1024];
            size_t got = 0;
            Got status = channel.Read(sink, sizeof sink, 0, got);
            return status == Got::kClosed;
        };
        for (char byte : bytes) {
            // A client that left acknowledges nothing more.
            while (UnacknowledgedBytes(client) > 0) {
                Wait wait = WaitFor(client, POLLIN, 1);
                if (wait == Wait::kStopping) return Sent::kStopping;
                if (wait == Wait::kReady && clientLeft()) return Sent::kAbandoned;
            }
            uint64_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen = trickles;
                trickleSilentPorts.insert(port);
            }
            bool left = false;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The time only bounds how late a client's leaving is noticed.
                    if (trickled.wait_for(lock, std::chrono::milliseconds(20),
                                          [&] { return trickles != seen || stopping; }))
                        break;
                }
                Wait wait = WaitFor(client, POLLIN, 0);
                if (wait == Wait::kStopping) break;
                if (wait == Wait::kReady && clientLeft()) {
                    left = true;
                    break;
                }
            }
            bool stop = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Trickle took it out already, unless the wait ended otherwise.
                if (trickles == seen) {
                    auto at = trickleSilentPorts.find(port);
                    if (at != trickleSilentPorts.end()) trickleSilentPorts.erase(at);
                }
                stop = stopping;
            }
            if (stop) return Sent::kStopping;
            if (left) return Sent::kAbandoned;
            Sent sent = SendAll(channel, std::string(1, byte));
            if (sent != Sent::kAll) return sent;
        }
        return Sent::kAll;
    }

    // Waits while answers are held; false when the server stops first.
    bool AwaitAnswering(uint16_t port) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!holdingAnswers) return !stopping;
        }
        Silence silence(*this, port);
        std::unique_lock<std::mutex> lock(mutex);
        answersReleased.wait(lock, [this] { return !holdingAnswers || stopping; });
        return !stopping;
    }

    // The reply to a request's head: the handler's, once the request is
    // recorded and its answer no longer held; a 400 for a head that is no
    // request, a 500 for a handler that throws. Nothing when the server
    // stops meanwhile. tunnelHost: the host of the tunnel it came through,
    // if any.
    std::optional<Reply> Answer(const std::string& head, uint16_t port, const std::string& tunnelHost) {
        Request request;
        if (!ParseRequest(head, request)) return PlainReply(400);
        if (!tunnelHost.empty()) {
            request.secure = true;
            request.url = "https://" + tunnelHost + request.target;
        } else {
            request.url = request.target[0] == '/' ? "http://" + request.host + request.target : request.target;
        }
        {
            // Recorded before the handler runs, so a test can see a request
            // whose reply is still delayed.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
        }
        if (!AwaitAnswering(port)) return std::nullopt;
        try {
            return handler(request);
        } catch (...) {
            return PlainReply(500);
        }
    }

    // Ends the connection the way the reply asks, once its bytes are sent.
    void End(Channel& channel, uint16_t port, Reply::End end) {
        if (end == Reply::End::kHold) return Hold(channel, port);
        const int client = channel.Fd();
        if (end == Reply::End::kReset) {
            // A zero linger makes the close that follows a reset.
            linger abort{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        // Closing while the client's bytes sit unread would reset the
        // connection and could drop the reply's tail; so the client closes
        // first, as Connection: close asks it to.
        channel.SayGoodbye();
        shutdown(client, SHUT_WR);
        char sink[1024];
        size_t got = 0;
        while (channel.ReadRaw(sink, sizeof sink, -1, got) == Got::kData) {
        }
    }

    // Answers a CONNECT: the tunnel stands, and inside it TLS as asked for
    // now. Returns how, or nothing when the connection is over: the client
    // left, the handshake failed, or the TLS asked for is none or stalls.
    std::optional<Tls> OpenTunnel(Channel& channel, uint16_t port, const std::string& head, std::string& host) {
        const size_t from = head.find(' ') + 1;
        const std::string target = head.substr(from, head.find(' ', from) - from);
        Tls asked;
        {
            std::lock_guard<std::mutex> lock(mutex);
            tunnels.push_back(target);
            asked = tls;
        }
        host = target.substr(0, target.rfind(':'));
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (channel.Send(established.data(), established.size()) != Sent::kAll) return std::nullopt;
        if (asked.certificate == Certificate::kPlain) {
            // A plain HTTP server takes the client's hello for a request it cannot read.
            char hello[4096];
            size_t got = 0;
            if (channel.Read(hello, sizeof hello, -1, got) != Got::kData) return std::nullopt;
            if (SendAll(channel, ResponseBytes(PlainReply(400))) == Sent::kAll) End(channel, port, Reply::End::kClose);
            return std::nullopt;
        }
        if (asked.fault == TlsFault::kStallInHandshake) {
            if (WaitFor(channel.Fd(), POLLIN, -1) == Wait::kReady) Hold(channel, port);
            return std::nullopt;
        }
        if (!channel.Handshake(ServerContextFor(asked.certificate, host))) return std::nullopt;
        return asked;
    }

    // One connection, one request: read, answer, send, end. A CONNECT first
    // opens a tunnel, and the request comes inside it.
    void Serve(int client) {
        const uint16_t port = PeerPort(client);
        Channel channel(*this, client);
        std::string head;
        if (!ReadHead(channel, head)) return;
        std::string tunnelHost;
        Tls tunnel;
        if (head.rfind("CONNECT ", 0) == 0) {
            std::optional<Tls> opened = OpenTunnel(channel, port, head, tunnelHost);
            if (!opened) return;
            tunnel = *opened;
            head.clear();
            if (!ReadHead(channel, head)) return;
        }
        const std::optional<Reply> answer = Answer(head, port, tunnelHost);
        if (!answer) return;
        const Reply& reply = *answer;
        if (reply.delayMs > 0 && WaitFor(-1, 0, reply.delayMs) == Wait::kStopping) return;
        const std::string bytes = ResponseBytes(reply);
        if (channel.Secure() && tunnel.fault == TlsFault::kResetMidRecord) {
            if (channel.SendHalfARecord(bytes) == Sent::kAll) End(channel, port, Reply::End::kReset);
            return;
        }
        const size_t atOnce = std::min(reply.trickleFrom, bytes.size());
        Sent sent = SendAll(channel, bytes.substr(0, atOnce), reply.dribbleMs);
        if (sent == Sent::kAll && atOnce < bytes.size()) sent = TrickleAll(channel, port, bytes.substr(atOnce));
        if (sent == Sent::kAbandoned) {
            std::lock_guard<std::mutex> lock(mutex);
            ++abandoned;
        }
        if (sent == Sent::kAll) End(channel, port, reply.end);
    }
};

Server::Server(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    state_->wakeRead = wake[0];
    state_->wakeWrite = wake[1];

    state_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (state_->listener < 0 || bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(state_->listener, 64) != 0 ||
        getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int error = errno;
        if (state_->listener >= 0) close(state_->listener);
        close(state_->wakeRead);
        close(state_->wakeWrite);
        throw std::system_error(error, std::generic_category(), "loopback server listen");
    }
    state_->port = ntohs(address.sin_port);
    state_->acceptor = std::thread([state = state_.get()] { state->AcceptLoop(); });
}

Server::~Server() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->answersReleased.notify_all();
    state_->trickled.notify_all();
    char stop = 1;
    while (write(state_->wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    state_->acceptor.join();
    for (auto& connection : state_->connections) connection.thread.join();
    close(state_->listener);
    close(state_->wakeRead);
    close(state_->wakeWrite);
}

uint16_t Server::Port() const { return state_->port; }

std::string Server::ProxyUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void Server::UseTls(Tls tls) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->tls = tls;
}

std::vector<std::string> Server::Tunnels() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->tunnels;
}

void Server::RecordWire() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->recordingWire = true;
}

std::string Server::Wire() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->wire;
}

std::vector<Request> Server::Requests() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

size_t Server::AbandonedReplies() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->abandoned;
}

size_t Server::HeldConnections() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
}

void Server::ReleaseHeld() { state_->releases.fetch_add(1); }

void Server::HoldAnswers() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->holdingAnswers = true;
}

void Server::ReleaseAnswers() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->holdingAnswers = false;
    }
    state_->answersReleased.notify_all();
}

void Server::Trickle() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->trickles;
        state_->trickleSilentPorts.clear();
    }
    state_->trickled.notify_all();
}

std::vector<uint16_t> Server::SilentClientPorts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<uint16_t> ports(state_->silentPorts.begin(), state_->silentPorts.end());
    ports.insert(ports.end(), state_->trickleSilentPorts.begin(), state_->trickleSilentPorts.end());
    return ports;
}

std::string QueryParameter(const Request& request, const std::string& key, bool ignoreCase) {
    const std::string& query = request.query;
    size_t from = 0;
    while (from <= query.size()) {
        size_t end = query.find('&', from);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(from, end - from);
        size_t equals = pair.find('=');
        std::string name = PercentDecode(pair.substr(0, equals));
        bool match = ignoreCase ? strcasecmp(name.c_str(), key.c_str()) == 0 : name == key;
        if (match) return equals == std::string::npos ? "" : PercentDecode(pair.substr(equals + 1));
        from = end + 1;
    }
    return "";
}

}  // namespace loopback
