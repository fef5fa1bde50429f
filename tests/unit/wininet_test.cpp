// The Linux WinInet stand-in against the local weather service: what a
// synchronous WinInet caller sees of bodies, statuses, redirects, the
// preconfigured proxy, URL escaping, failures, and a reader that pulls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os_control.h"
#include "test_ca.h"
#include "virtual_time.h"
#include "weather_service.h"
#include "win_api.h"

namespace {

using loopback::Reply;
using loopback::Request;
using loopback::Server;

// Sets or removes one environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Every fourth byte a NUL, so a reader that stops at one is caught.
    for (size_t i = 0; i < size; ++i) bytes[i] = i % 4 == 0 ? '\0' : static_cast<char>(random());
    return bytes;
}

Reply Body(std::string body) {
    Reply reply;
    reply.body = std::move(body);
    return reply;
}

struct Download {
    std::string body;
    bool failed = false;
    std::vector<DWORD> readSizes;
};

// Reads to the end of the body (a read of 0) or the first failed read.
Download ReadAll(HINTERNET request, DWORD chunk) {
    Download download;
    std::vector<char> buffer(chunk);
    for (;;) {
        DWORD read = 0xDEAD;
        if (!InternetReadFile(request, buffer.data(), chunk, &read)) {
            download.failed = true;
            return download;
        }
        if (read == 0) return download;
        download.readSizes.push_back(read);
        download.body.append(buffer.data(), read);
    }
}

class WinInetTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkyloomOsUseRealTime();
        session_ = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(InternetCloseHandle(session_)); }

    void Serve(loopback::Handler handler) { server_ = std::make_unique<Server>(std::move(handler)); }
    std::string Local(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + pathAndQuery;
    }
    HINTERNET Open(const std::string& url) const {
        return InternetOpenUrlA(session_, url.c_str(), nullptr, 0, INTERNET_FLAG_RESYNCHRONIZE, 0);
    }
    // The whole body of url read in chunks of that size; fails the test when
    // the request cannot be made.
    Download Fetch(const std::string& url, DWORD chunk = 4096) const {
        HINTERNET request = Open(url);
        EXPECT_NE(request, nullptr) << url;
        if (request == nullptr) return {};
        Download download = ReadAll(request, chunk);
        EXPECT_TRUE(InternetCloseHandle(request));
        return download;
    }

    void SetTimeout(DWORD option, DWORD milliseconds) const {
        ASSERT_TRUE(InternetSetOptionA(session_, option, &milliseconds, sizeof milliseconds));
    }

    static constexpr const char* kAgent = "Skyloom test agent";
    // No proxy from the machine's environment unless a test sets one.
    ScopedEnv httpProxy_{"http_proxy", nullptr}, allProxy_{"all_proxy", nullptr}, allProxyUpper_{"ALL_PROXY", nullptr};
    ScopedEnv noProxy_{"no_proxy", nullptr}, noProxyUpper_{"NO_PROXY", nullptr};
    ScopedEnv httpsProxy_{"https_proxy", nullptr}, httpsProxyUpper_{"HTTPS_PROXY", nullptr};
    HINTERNET session_ = nullptr;
    std::unique_ptr<Server> server_;
    std::atomic<int> limit_{0};
};

TEST_F(WinInetTest, BodyIsDeliveredWhateverTheStatus) {
    struct Row {
        int status;
        std::string body;
    };
    const std::vector<Row> rows = {
        {200, weather_service::CurrentWeatherXml(500)},
        {401, weather_service::InvalidKeyReply().body},
        {404, weather_service::CityNotFoundReply().body},
        {500, "internal trouble"},
    };
    Serve([rows](const Request& request) {
        Reply reply = Body(rows.at(std::stoul(request.path.substr(1))).body);
        reply.status = rows.at(std::stoul(request.path.substr(1))).status;
        return reply;
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].status);
        Download download = Fetch(Local("/" + std::to_string(i)));
        EXPECT_FALSE(download.failed);
        EXPECT_EQ(download.body, rows[i].body);
    }
}

TEST_F(WinInetTest, EmptyBodyEndsAtTheFirstReadAndStaysEnded) {
    Serve([](const Request&) { return Body(""); });
    HINTERNET request = Open(Local("/empty"));
    ASSERT_NE(request, nullptr);
    char buffer[16];
    for (int i = 0; i < 2; ++i) {
        DWORD read = 0xDEAD;
        EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
        EXPECT_EQ(read, 0u);
    }
    EXPECT_TRUE(InternetCloseHandle(request));
}

TEST_F(WinInetTest, ReadsOfAnySizeReassembleTheBodyExactly) {
    // Several of curl's 16 KiB pieces, so reads split pieces and pieces split reads.
    const std::string body = RandomBytes(70001, 7);
    Serve([body](const Request&) { return Body(body); });
    for (DWORD chunk : {1u, 3u, 1000u, 16384u, 16385u, 1u << 20}) {
        SCOPED_TRACE(chunk);
        Download download = Fetch(Local("/bytes"), chunk);
        EXPECT_FALSE(download.failed);
        EXPECT_TRUE(download.body == body) << "got " << download.body.size() << " bytes";
        for (DWORD size : download.readSizes) EXPECT_LE(size, chunk);
    }
}

TEST_F(WinInetTest, RedirectIsFollowed) {
    Serve([this](const Request& request) {
        Reply reply = Body("moved here");
        if (request.path == "/old") reply.location = Local("/new");
        return reply;
    });
    EXPECT_EQ(Fetch(Local("/old")).body, "moved here");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/old");
    EXPECT_EQ(requests[1].path, "/new");
}

TEST_F(WinInetTest, PreconfiguredProxyFromHttpProxyGetsTheAbsoluteUrlAndAgent) {
    const std::string xml = weather_service::CurrentWeatherXml(500);
    Serve([xml](const Request&) { return Body(xml); });
    const std::string url = "http://api.openweathermap.org/data/2.5/weather?q=London&mode=xml&APPID=0123abcd";
    // The host does not resolve here, so only the proxy can have answered.
    for (const std::string& proxy : {server_->ProxyUrl(), "127.0.0.1:" + std::to_string(server_->Port())}) {
        SCOPED_TRACE(proxy);
        ScopedEnv httpProxy("http_proxy", proxy.c_str());
        EXPECT_EQ(Fetch(url).body, xml);
    }
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Request& seen : requests) {
        EXPECT_EQ(seen.target, url);
        EXPECT_EQ(seen.host, "api.openweathermap.org");
        EXPECT_EQ(seen.userAgent, kAgent);
        EXPECT_EQ(seen.path, "/data/2.5/weather");
        const weather_service::WeatherQuery query = weather_service::QueryOf(seen);
        EXPECT_EQ(query.location, "London");
        EXPECT_EQ(query.mode, "xml");
        EXPECT_EQ(query.appId, "0123abcd");
    }
}

// As Wine's WinInet: http_proxy is the proxy for https:// too, through a
// CONNECT tunnel; https_proxy is nothing to it.
TEST_F(WinInetTest, HttpsGoesThroughTheHttpProxyInATunnel) {
    const std::string xml = weather_service::CurrentWeatherXml(500);
    Serve([xml](const Request&) { return Body(xml); });
    SkyloomWinInetTrustTestCa(loopback::TestCaPem().c_str());
    const std::string url = "https://api.openweathermap.org/data/2.5/weather?q=London&mode=xml&APPID=0123abcd";
    {
        ScopedEnv httpsProxy("https_proxy", server_->ProxyUrl().c_str());
        SetLastError(0);
        EXPECT_EQ(Open(url), nullptr) << "went through https_proxy";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED));
    }
    ScopedEnv httpProxy("http_proxy", server_->ProxyUrl().c_str());
    ScopedEnv httpsProxy("https_proxy", "http://127.0.0.1:9");
    EXPECT_EQ(Fetch(url).body, xml);
    EXPECT_EQ(server_->Tunnels(), std::vector<std::string>{"api.openweathermap.org:443"});
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].secure);
    EXPECT_EQ(requests[0].url, url);
    EXPECT_EQ(requests[0].host, "api.openweathermap.org");
    EXPECT_EQ(requests[0].userAgent, kAgent);
    SkyloomWinInetTrustTestCa(nullptr);
}

// What WinInet says of each certificate the server could present, as Wine's
// says it (measured: docs/wininet-standin.md); none lets the request out. And
// of a reset inside TLS, as Wine says it.
TEST_F(WinInetTest, EachCertificateProblemFailsTheOpenWithWinInetsError) {
    using loopback::Certificate;
    Serve([](const Request&) { return Body("weather"); });
    ScopedEnv httpProxy("http_proxy", server_->ProxyUrl().c_str());
    struct Row {
        const char* name;
        Certificate certificate;
        bool trusted;  // the test CA handed over
        DWORD error;   // 0: the body comes
        loopback::TlsFault fault = loopback::TlsFault::kNone;
    } rows[] = {
        {"signed by the test CA, trusted", Certificate::kTrusted, true, 0},
        {"signed by the test CA, not trusted", Certificate::kTrusted, false, ERROR_INTERNET_SEC_CERT_REV_FAILED},
        {"another CA, the leaf alone", Certificate::kUntrustedLeafAlone, true, ERROR_INTERNET_SEC_CERT_REV_FAILED},
        {"another CA, with its chain", Certificate::kUntrustedWithChain, true, ERROR_INTERNET_INVALID_CA},
        {"another name", Certificate::kOtherName, true, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {"out of date", Certificate::kExpired, true, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"for client authentication only", Certificate::kClientOnly, true, ERROR_INTERNET_SEC_INVALID_CERT},
        {"plain HTTP where TLS was expected", Certificate::kPlain, true, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        // The request is sent; half of the record of the reply comes back.
        {"a reset in mid-record", Certificate::kTrusted, true, ERROR_INTERNET_CONNECTION_ABORTED,
         loopback::TlsFault::kResetMidRecord},
    };
    const std::string url = "https://api.openweathermap.org/data/2.5/weather?q=London";
    size_t answered = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->UseTls({row.certificate, row.fault});
        SkyloomWinInetTrustTestCa(row.trusted ? loopback::TestCaPem().c_str() : nullptr);
        if (row.error == 0 || row.fault != loopback::TlsFault::kNone) ++answered;
        if (row.error == 0) {
            EXPECT_EQ(Fetch(url).body, "weather");
        } else {
            SetLastError(0);
            EXPECT_EQ(Open(url), nullptr);
            EXPECT_EQ(GetLastError(), row.error);
        }
        EXPECT_EQ(server_->Requests().size(), answered) << "a request went out over a connection that was not right";
    }
    SkyloomWinInetTrustTestCa(nullptr);
}

TEST_F(WinInetTest, RequestCarriesNoHeadersOfItsOwnBeyondTheAgent) {
    Serve([](const Request&) { return Body("ok"); });
    auto headerNames = [this] {
        std::vector<std::string> names;
        const Request last = server_->Requests().back();
        for (const auto& header : last.headers) names.push_back(header.first);
        return names;
    };
    EXPECT_EQ(Fetch(Local("/direct")).body, "ok");
    EXPECT_EQ(headerNames(), (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
    ScopedEnv httpProxy("http_proxy", server_->ProxyUrl().c_str());
    EXPECT_EQ(Fetch("http://api.openweathermap.org/data/2.5/weather?q=London").body, "ok");
    EXPECT_EQ(headerNames(), (std::vector<std::string>{"Host", "User-Agent", "Accept", "Proxy-Connection"}));
}

TEST_F(WinInetTest, NoProxyIsHonouredAsCurlReadsIt) {
    Serve([](const Request&) { return Body("via proxy"); });
    ScopedEnv httpProxy("http_proxy", server_->ProxyUrl().c_str());
    // A .invalid name never resolves, so a request that bypasses the proxy fails.
    struct Row {
        const char* variable;
        const char* value;
        bool proxied;
    } rows[] = {
        {"no_proxy", "weather.invalid", false},
        {"NO_PROXY", "weather.invalid", false},
        {"no_proxy", "*", false},
        {"no_proxy", "example.com,localhost", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
        ScopedEnv noProxy(row.variable, row.value);
        HINTERNET request = Open("http://weather.invalid/data/2.5/weather?q=London");
        EXPECT_EQ(request != nullptr, row.proxied);
        if (request == nullptr) continue;
        EXPECT_EQ(ReadAll(request, 64).body, "via proxy");
        EXPECT_TRUE(InternetCloseHandle(request));
    }
}

TEST_F(WinInetTest, SpacesInPathAndQueryAreSentAsPercent20) {
    Serve([](const Request&) { return Body("ok"); });
    EXPECT_EQ(Fetch(Local("/data/2.5/weather?q=New York&mode=xml")).body, "ok");
    EXPECT_EQ(Fetch(Local("/two words/weather?q=Rio de Janeiro")).body, "ok");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/data/2.5/weather?q=New%20York&mode=xml");
    EXPECT_EQ(loopback::QueryParameter(requests[0], "q"), "New York");
    EXPECT_EQ(requests[1].target, "/two%20words/weather?q=Rio%20de%20Janeiro");
}

TEST_F(WinInetTest, OpenFailsWhenTheRequestCannotBeMade) {
    // Redirects are followed within the open, so their failures show there too.
    std::promise<std::string> refusedUrl;
    Serve([redirect = refusedUrl.get_future().share()](const Request&) {
        Reply reply;
        reply.location = redirect.get();
        return reply;
    });
    // A port where nothing listens, made after the redirecting server's:
    // made before it, the closed port could be given to that server again.
    std::string refused;
    {
        Server gone([](const Request&) { return Body("unused"); });
        refused = "http://127.0.0.1:" + std::to_string(gone.Port()) + "/gone";
    }
    refusedUrl.set_value(refused);
    // Why, as WinInet tells it; 0 where any error will do.
    const std::pair<std::string, DWORD> cases[] = {
        {refused, ERROR_INTERNET_CANNOT_CONNECT},
        {Local("/to-gone"), ERROR_INTERNET_CANNOT_CONNECT},
        {"not a url", 0},
        {"", 0},
        {"http://weather.invalid/data/2.5/weather", ERROR_INTERNET_NAME_NOT_RESOLVED},
    };
    for (const auto& [url, error] : cases) {
        SCOPED_TRACE(url);
        SetLastError(0);
        EXPECT_EQ(Open(url), nullptr);
        if (error != 0) {
            EXPECT_EQ(GetLastError(), error);
        } else {
            EXPECT_NE(GetLastError(), 0u);
        }
    }
    EXPECT_EQ(InternetOpenUrlA(session_, nullptr, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WinInetTest, OpenFailsWhenTheServerClosesBeforeReplying) {
    Serve([](const Request&) {
        Reply reply = Body("too late");
        reply.delayMs = 10 * 60 * 1000;
        return reply;
    });
    HINTERNET request = reinterpret_cast<HINTERNET>(1);
    std::thread opener([&] { request = Open(Local("/slow")); });
    while (server_->Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping interrupts the delay rather than waiting it out.
    server_.reset();
    opener.join();
    EXPECT_EQ(request, nullptr);
}

// WinInet returns what came before the server closed as the whole body.
TEST_F(WinInetTest, ABodyCutShortByTheServerIsReturnedAsTheWholeReply) {
    for (size_t size : {size_t{10}, size_t{100000}}) {
        SCOPED_TRACE(size);
        const std::string body = RandomBytes(size, 3);
        Serve([body](const Request&) {
            Reply reply = Body(body);
            reply.cutShort = true;
            return reply;
        });
        HINTERNET request = Open(Local("/cut"));
        ASSERT_NE(request, nullptr);
        Download download = ReadAll(request, 4096);
        EXPECT_FALSE(download.failed);
        EXPECT_TRUE(download.body == body.substr(0, size / 2)) << "got " << download.body.size() << " bytes";
        char byte;
        DWORD read = 0xDEAD;
        EXPECT_TRUE(InternetReadFile(request, &byte, 1, &read));
        EXPECT_EQ(read, 0u);
        EXPECT_TRUE(InternetCloseHandle(request));
    }
}

TEST_F(WinInetTest, WhatReachesTheCallerOfAMalformedReplyIsWhatWinInetGives) {
    auto raw = [](std::string bytes) {
        Reply reply;
        reply.raw = std::move(bytes);
        return reply;
    };
    auto redirect = [](std::string location, std::string body) {
        Reply reply = Body(std::move(body));
        reply.location = std::move(location);
        return reply;
    };
    struct Row {
        const char* name;
        Reply reply;
        bool opens;
        std::string body;
    } rows[] = {
        {"no status line: the bytes after the first line are the body", raw("SKYLOOM GARBAGE\r\nmore\r\n\r\nyet"), true,
         "more\r\n\r\nyet"},
        {"no status line and nothing after it", raw("SKYLOOM GARBAGE"), true, ""},
        {"HTTP/1.0 ended by closing", raw("HTTP/1.0 200 OK\r\n\r\nuntil the close"), true, "until the close"},
        {"a chunk cut short", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\nhalf"), true, "half"},
        {"a redirect to file:// is not followed", redirect("file:///etc/passwd", "see the file"), true, "see the file"},
        {"a redirect to ftp:// is not followed", redirect("ftp://127.0.0.1/w.xml", "see ftp"), true, "see ftp"},
        {"nothing at all", raw(""), false, ""},
    };
    rows[6].reply.sendOnly = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Serve([&row](const Request&) { return row.reply; });
        HINTERNET request = Open(Local("/odd"));
        EXPECT_EQ(request != nullptr, row.opens);
        if (request == nullptr) continue;
        Download download = ReadAll(request, 4096);
        EXPECT_FALSE(download.failed);
        EXPECT_EQ(download.body, row.body);
        EXPECT_TRUE(InternetCloseHandle(request));
    }

    // A reset is no end of the body: whatever came, the download fails.
    Reply reset = raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    reset.end = Reply::End::kReset;
    Serve([&reset](const Request&) { return reset; });
    HINTERNET request = Open(Local("/reset"));
    if (request != nullptr) {
        EXPECT_TRUE(ReadAll(request, 4096).failed);
        EXPECT_TRUE(InternetCloseHandle(request));
    }
}

TEST_F(WinInetTest, ARedirectLoopEndsAfterThirtyRedirects) {
    Serve([this](const Request& request) {
        int hop = std::stoi(request.path.substr(1));
        Reply reply = Body("hop " + std::to_string(hop));
        if (hop < limit_) reply.location = "/" + std::to_string(hop + 1);
        return reply;
    });
    limit_ = 30;
    EXPECT_EQ(Fetch(Local("/0")).body, "hop 30");
    EXPECT_EQ(server_->Requests().size(), 31u);
    limit_ = 1000;
    EXPECT_EQ(Open(Local("/0")), nullptr);
    EXPECT_EQ(server_->Requests().size(), 31u + 31u);
}

Reply Stalling(std::string response, size_t sendOnly) {
    Reply reply;
    reply.raw = std::move(response);
    reply.sendOnly = sendOnly;
    reply.end = Reply::End::kHold;
    return reply;
}

TEST_F(WinInetTest, ATimeOutSetOnTheSessionEndsEveryStallAsAFailure) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    const std::string response = head + std::string(100, 'b');
    struct Row {
        const char* name;
        Reply reply;
        bool opens;
        size_t bodyBeforeStall;
    } rows[] = {
        {"silent after the request", Stalling(response, 0), false, 0},
        {"stalls within the headers", Stalling(response, 20), false, 0},
        {"stalls after the headers", Stalling(response, head.size()), true, 0},
        {"stalls within the body", Stalling(response, head.size() + 30), true, 30},
    };
    SetTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, 300);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Serve([&row](const Request&) { return row.reply; });
        DWORD before = GetTickCount();
        SetLastError(0);
        HINTERNET request = Open(Local("/stall"));
        EXPECT_EQ(request != nullptr, row.opens);
        if (request == nullptr) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
        } else {
            Download download = ReadAll(request, 4096);
            // Windows documents a read that times out as failing, where Wine
            // returns what came as a success.
            EXPECT_TRUE(download.failed);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
            EXPECT_EQ(download.body, std::string(row.bodyBeforeStall, 'b'));
            EXPECT_TRUE(InternetCloseHandle(request));
        }
        EXPECT_GE(GetTickCount() - before, 300u);
    }
}

// Another thread closes the handle a call waits inside: the open's session,
// or the read's request. Windows documents that this ends the call; under
// Wine (measured) the call goes on until the server sends or closes, and
// the handle, closed already, cannot be closed again.
TEST_F(WinInetTest, AHandleClosedFromAnotherThreadEndsTheCallInsideIt) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    struct Row {
        const char* name;
        size_t sendOnly;  // 0: silent after the request, so the open waits
        bool underWine;
    } rows[] = {
        {"the open, its session closed", 0, false},
        {"a read, its request closed", head.size(), false},
        {"under Wine, the open goes on", 0, true},
        {"under Wine, a read goes on", head.size(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Serve([&](const Request&) { return Stalling(head + std::string(100, 'b'), row.sendOnly); });
        SkyloomWinInetActAsUnderWine(row.underWine);
        const bool inOpen = row.sendOnly == 0;
        HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        const std::string url = Local("/held");
        HINTERNET request = nullptr;
        if (!inOpen) {
            request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0);
            ASSERT_NE(request, nullptr);
        }
        // Whether the call succeeded, and its last error.
        auto call = std::async(std::launch::async, [&]() -> std::pair<bool, DWORD> {
            SetLastError(0);
            if (inOpen) {
                HINTERNET opened = InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0);
                return {opened != nullptr, GetLastError()};
            }
            char buffer[64];
            DWORD read = 0;
            BOOL ok = InternetReadFile(request, buffer, sizeof buffer, &read);
            return {ok != FALSE, GetLastError()};
        });
        WaitUntilSilenced(*server_, 1);
        HINTERNET closed = inOpen ? session : request;
        EXPECT_TRUE(InternetCloseHandle(closed));
        if (row.underWine) {
            // Still waiting inside it, which a second close does not change.
            WaitUntilSilenced(*server_, 1);
            EXPECT_FALSE(InternetCloseHandle(closed));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
            server_->ReleaseHeld();
            // The server's close ends it: the open with nothing, the read
            // with the body's end, as a body cut short is returned.
            EXPECT_EQ(call.get().first, !inOpen);
        } else {
            const auto [ok, error] = call.get();
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
        }
        if (!inOpen) {
            EXPECT_TRUE(InternetCloseHandle(session));
        }
        SkyloomWinInetActAsUnderWine(false);
    }
}

TEST_F(WinInetTest, TimeOutsCountOnTheTickCounterAndOnlyWhileNothingArrives) {
    // Virtual time: the stall ends exactly when the tick passes the time-out.
    SkyloomOsSetTick(5000);
    SetTimeout(INTERNET_OPTION_CONNECT_TIMEOUT, 60000);
    SetTimeout(INTERNET_OPTION_SEND_TIMEOUT, 30000);
    SetTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, 30000);
    Serve([](const Request&) { return Stalling("", 0); });
    std::atomic<bool> opened{false};
    HINTERNET request = reinterpret_cast<HINTERNET>(1);
    std::thread opener([&] {
        request = Open(Local("/silent"));
        opened = true;
    });
    WaitUntilSilenced(*server_, 1);
    SkyloomOsSetTick(5000 + 29999);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened.load()) << "ended before its time-out";
    SkyloomOsSetTick(5000 + 30000);
    opener.join();
    SkyloomOsUseRealTime();
    EXPECT_EQ(request, nullptr);

    // A slow but steady reply is no stall: each byte restarts the wait, so
    // the whole takes far longer than the time-out and still succeeds. Each
    // header line takes longer than the time-out too.
    const std::string body(30, 's');
    Reply dribble;
    dribble.raw = "HTTP/1.1 200 OK\r\nContent-Length: 30\r\nX-Long: " + std::string(40, 'h') + "\r\n\r\n" + body;
    dribble.dribbleMs = 20;
    Serve([dribble](const Request&) { return dribble; });
    SetTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, 500);
    DWORD before = GetTickCount();
    Download download = Fetch(Local("/dribble"));
    EXPECT_FALSE(download.failed);
    EXPECT_EQ(download.body, body);
    EXPECT_GT(GetTickCount() - before, 1000u);
}

TEST_F(WinInetTest, OnlyTheTimeOutOptionsAreTaken) {
    DWORD value = 1000;
    EXPECT_TRUE(InternetSetOptionA(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof value));
    EXPECT_FALSE(InternetSetOptionA(session_, 999, &value, sizeof value));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    EXPECT_FALSE(InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
    EXPECT_FALSE(InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, nullptr, sizeof value));
    EXPECT_FALSE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
}

TEST_F(WinInetTest, ClosingMidBodyAbortsTheTransferWhichWasNotReadAhead) {
    // Far more than the loopback socket buffers hold: the server can only
    // have sent it all if the stand-in read ahead of its caller.
    const std::string body(32 << 20, 'x');
    Serve([&body](const Request&) { return Body(body); });
    HINTERNET request = Open(Local("/big"));
    ASSERT_NE(request, nullptr);
    char buffer[4096];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_GT(read, 0u);
    EXPECT_TRUE(InternetCloseHandle(request));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server_->AbandonedReplies() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server_->AbandonedReplies(), 1u);
    // The session goes on serving.
    EXPECT_EQ(Fetch(Local("/big"), 1 << 20).body.size(), body.size());
}

TEST_F(WinInetTest, ThreadsDownloadAtOnceEachWithItsOwnSession) {
    const std::string bodies[] = {RandomBytes(300000, 1), RandomBytes(250000, 2)};
    Serve([&bodies](const Request& request) { return Body(bodies[request.path == "/1"]); });
    const std::string urls[] = {Local("/0"), Local("/1")};
    std::string got[2][3];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
            if (session == nullptr) return;
            for (auto& result : got[t]) {
                HINTERNET request = InternetOpenUrlA(session, urls[t].c_str(), nullptr, 0, 0, 0);
                if (request == nullptr) continue;
                result = ReadAll(request, 1000).body;
                InternetCloseHandle(request);
            }
            InternetCloseHandle(session);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 2; ++t)
        for (const auto& result : got[t]) EXPECT_TRUE(result == bodies[t]) << "thread " << t << ": " << result.size();
    EXPECT_EQ(server_->Requests().size(), 6u);
}

TEST_F(WinInetTest, CallsOnTheWrongKindOfHandleFail) {
    char buffer[8];
    DWORD read = 0xDEAD;
    EXPECT_FALSE(InternetReadFile(session_, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(InternetReadFile(nullptr, buffer, sizeof buffer, &read));
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    EXPECT_EQ(InternetOpenUrlA(nullptr, "http://127.0.0.1:1/", nullptr, 0, 0, 0), nullptr);
}

}  // namespace

namespace {

// What a host that drives virtual time is told of a pending download: a
// service at work on its answer, however long it takes, is never silent; a
// service asked to hold its answers is, once the download waits on it.
TEST_F(WinInetTest, APendingDownloadCountsAsSilencedOnlyWhileTheServiceHoldsItsAnswer) {
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    Serve([answered](const Request&) {
        answered.wait();  // a slow service, busy with the answer
        return Body("slow");
    });
    std::future<Download> slow = std::async(std::launch::async, [this] { return Fetch(Local("/slow")); });
    while (server_->Requests().size() < 1 || Pending(*server_).pending != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Pending(*server_), (PendingDownloads{1, 0}));
    answer.set_value();
    EXPECT_EQ(slow.get().body, "slow");
    EXPECT_EQ(Pending(*server_), (PendingDownloads{0, 0}));

    Serve([](const Request&) { return Body("held"); });
    server_->HoldAnswers();
    std::future<Download> held = std::async(std::launch::async, [this] { return Fetch(Local("/held")); });
    WaitUntilSilenced(*server_, 1);
    server_->ReleaseAnswers();
    EXPECT_EQ(held.get().body, "held");
}

}  // namespace
