// An HTTP/1.1 server on loopback, for the plug-in to reach as its HTTP proxy
// with its request URL unchanged: a plain request as a proxy serves it, and
// an https:// one through a CONNECT tunnel, in which the server speaks TLS
// for the host asked for, with a certificate signed by the test CA
// (test_ca.h). It knows transport only: what a request asks and how a
// reply's bytes go out, never what the replies say. Tests and skyloom-sim
// start and stop it themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loopback {

// One request as the server received it.
struct Request {
    std::string method;  // "GET"
    // As sent; through a proxy the absolute URL, e.g. http://api.openweathermap.org/data/2.5/weather?q=...,
    // inside a tunnel the path and query.
    std::string target;
    // The URL the client asked for, e.g. https://api.openweathermap.org/data/2.5/weather?q=...
    std::string url;
    // Whether it came inside a TLS tunnel (CONNECT, then TLS).
    bool secure = false;
    std::string host;   // the Host header
    std::string path;   // "/data/2.5/weather"
    std::string query;  // everything after '?', undecoded
    std::string userAgent;
    // Every header line as received, in order, name and value unchanged.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The first value the query gives for key, percent-decoded ('+' is a space);
// empty when absent.
std::string QueryParameter(const Request& request, const std::string& key, bool ignoreCase = false);

// What the server sends back.
struct Reply {
    Reply() = default;
    Reply(int status, std::string body, std::string contentType = "text/plain; charset=utf-8")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    int delayMs = 0;        // wait this long before sending anything
    bool cutShort = false;  // announce the full length, send half the body, then close
    std::string location;   // when set: a 302 to this URL, with the body as the 302's own

    // How the bytes go out, for clients that must survive a hostile network.
    std::optional<std::string> raw;  // these bytes exactly, instead of a response built from the above
    enum class End {
        kClose,  // close the connection (after the client has closed its side)
        kHold,   // keep the connection open and send nothing more, until ReleaseHeld or the client leaves
        kReset,  // reset the connection
    };
    size_t sendOnly = static_cast<size_t>(-1);  // send at most this many bytes of the response, then end
    End end = End::kClose;                      // how the connection ends once the bytes are sent
    int dribbleMs = 0;                          // send one byte, then wait this long, and so on
    // From this byte of the response on, one byte at a time, each only when
    // the test calls Server::Trickle: silent in between, for virtual time.
    size_t trickleFrom = static_cast<size_t>(-1);
};

using Handler = std::function<Reply(const Request&)>;

// What the server's TLS presents in a tunnel: one row a case a client must
// tell apart.
enum class Certificate {
    kTrusted,             // for the host asked for, signed by the test CA, sent alone
    kUntrustedLeafAlone,  // for the host, signed by a CA no client is handed, sent alone
    kUntrustedWithChain,  // the same, with that CA after it
    kOtherName,           // signed by the test CA, for another host
    kExpired,             // for the host, signed by the test CA, out of date for a month
    kClientOnly,          // for the host, signed by the test CA, but for client authentication only
    kPlain,               // no TLS at all: a plain HTTP server's 400 to the handshake
};

// How the TLS in a tunnel misbehaves, for the hostile-server rows.
enum class TlsFault {
    kNone,
    // Reads the client's hello and then sends nothing, silent as a held
    // connection is, until ReleaseHeld or the client leaves.
    kStallInHandshake,
    // Sends the reply as one record, but only its first half, then resets.
    kResetMidRecord,
};

struct Tls {
    Certificate certificate = Certificate::kTrusted;
    TlsFault fault = TlsFault::kNone;
};

class Server {
public:
    // Listens on 127.0.0.1 at a free port; every connection is served on a
    // thread of its own, so a slow reply does not hold up the next request.
    // A request that cannot be read gets a 400 and reaches no handler; a
    // handler that throws gets the client a 500.
    explicit Server(Handler handler);
    // Stops listening and waits for the connections being served.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const;
    // "http://127.0.0.1:PORT", for http_proxy.
    std::string ProxyUrl() const;

    // How the tunnels opened from now on speak TLS (by default, the
    // trusted certificate and no fault).
    void UseTls(Tls tls);
    // The host:port of every CONNECT so far, oldest first.
    std::vector<std::string> Tunnels() const;
    // From now on every byte that crosses the loopback either way is kept,
    // as it crossed: encrypted inside a tunnel.
    void RecordWire();
    std::string Wire() const;
    // Every request so far, oldest first; a request is here before its
    // handler runs, so a test can see one whose reply is still held.
    std::vector<Request> Requests() const;
    // Replies the client closed its connection on before all was sent.
    size_t AbandonedReplies() const;
    // Connections held silent now (Reply::End::kHold).
    size_t HeldConnections() const;
    // Closes every connection held now, as a server that restarts does.
    void ReleaseHeld();

    // From now on each request is recorded and then waits, unanswered,
    // until ReleaseAnswers; only then does its handler run.
    void HoldAnswers();
    void ReleaseAnswers();

    // Each connection trickling its reply (Reply::trickleFrom) sends its
    // next byte. From the return on, none of them counts as silent until
    // that byte is on the client's side of the loopback.
    void Trickle();

    // The client ports of the connections silent now because the server was
    // asked to be: a reply that ends in kHold has sent all it will, its
    // answer is held, or it trickles and waits for Trickle. Such a connection sends nothing more until the test
    // says so, and every byte it sent was on the client's side of the
    // loopback before it counted here: only then may virtual time move past
    // its client's wait. Any other connection may have an answer on its way.
    std::vector<uint16_t> SilentClientPorts() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace loopback
