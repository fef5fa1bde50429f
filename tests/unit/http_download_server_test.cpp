// The download through the WinInet stand-in against the local weather
// service: what a real HTTP exchange brings back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "weather/http_download.h"
#include "weather_service.h"

namespace {

// Straight to the local server, whatever proxy this machine has.
class HttpDownloadServerTest : public ::testing::Test {
protected:
    // Runs before each row-driven test body, so the download never sees a proxy variable left in
    // this process's environment.
    void SetUp() override {
        // Only these three names are cleared; unsetenv on a name that is not set is not an error,
        // so the loop needs no check.
        for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    }
};

// The limit is inclusive: 2000 bytes come back and 2001 do not. A 404 or 500 status still returns
// its body as a success.
TEST_F(HttpDownloadServerTest, BodiesComeBackWholeWhateverTheStatusAndUpTo2000Bytes) {
    // The explicit length keeps the embedded NUL, which a plain literal would end at: 9 bytes of
    // "<current>", the NUL, then 4 of "tail" make 14.
    std::string withNul("<current>\0tail", 14);
    struct Row {
        const char* name;
        loopback::Reply reply;
        bool ok;
    } rows[] = {
        {"empty", {200, ""}, true},
        {"exactly 2000", {200, std::string(2000, 'a')}, true},
        {"2001", {200, std::string(2001, 'a')}, false},
        {"far too long", {200, std::string(100000, 'a')}, false},
        {"404 with a body", {404, "{\"cod\":\"404\",\"message\":\"city not found\"}"}, true},
        {"500 with a body", {500, "Internal error"}, true},
        {"NUL bytes", {200, withNul}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server for each row, so Requests() holds only this row's exchange.
        loopback::Server server([&](const loopback::Request&) { return row.reply; });
        std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/data/2.5/weather?q=London";
        // Starts at 99 rather than 0, so a failure that left the length untouched is caught below.
        uint64_t length = 99;
        char* body = HttpDownload(url.c_str(), &length);
        // ASSERT ends the test on a mismatch, so a null body is never read.
        ASSERT_EQ(body != nullptr, row.ok);
        if (body == nullptr) {
            EXPECT_EQ(length, 0u);
            continue;
        }
        EXPECT_EQ(length, row.reply.body.size());
        // Reading one byte past the length checks the terminator too; for the empty body that is
        // the single NUL.
        EXPECT_EQ(std::string(body, length + 1), row.reply.body + '\0');
        std::free(body);
        // One request per download: no retry or redirect.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].userAgent, "VORTEL Downloader");
    }
}

TEST_F(HttpDownloadServerTest, NoServerNoBody) {
    uint64_t length = 99;
    // Port 9 (discard): nothing listens there.
    EXPECT_EQ(HttpDownload("http://127.0.0.1:9/data/2.5/weather?q=London", &length), nullptr);
    // Even when nothing answers, the length is reset to 0 rather than left at 99.
    EXPECT_EQ(length, 0u);
}

}  // namespace
