// The plug-in in the simulated game with a local weather service behind
// http_proxy: the request URL stays the real service's, as on a player's
// machine behind a proxy, and its TLS is trusted. Replies can be set and held per test.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "expected_request.h"
#include "plugin_harness.h"
#include "service_route.h"
#include "settings_file.h"
#include "virtual_time.h"
#include "weather_service.h"

using loopback::Reply;
using loopback::Request;

class ServicePluginTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        RouteThroughService(service_);
        settings_.apiKey = kTestApiKey;
        settings_.logUrlAndResponse = "1";
    }

    // Connections a reply left held are let go too, so no worker outlives its test.
    void TearDown() override {
        service_.ReleaseHeld();
        Release();
        PluginTest::TearDown();
    }

    // The reply to every following request.
    void Answer(Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }
    void Answer(int code) { Answer(weather_service::WeatherReply(code)); }

    // Requests wait in the service, silent, until released; then they get
    // the reply set at that moment.
    void Hold() {
        held_ = true;
        service_.HoldAnswers();
    }
    void Release() {
        held_ = false;
        service_.ReleaseAnswers();
    }

    int Requests() const { return static_cast<int>(service_.Requests().size()); }

    // Workers reach the service in their own time while requests are held.
    void WaitForRequests(int count) {
        for (int i = 0; i < 1000 && Requests() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Requests(), count);
    }

    void Start(uint32_t tick = 100000, const char* plugin = SKYLOOM_PLUGIN_PATH) {
        WriteFile("Skyloom.xml", settings_.Text());
        Load(plugin);
        Pass(tick);
    }

    // One frame at tick; then, unless requests are held, the workers it
    // started finish before the test goes on.
    void Pass(uint32_t tick) {
        now_ = tick;
        Frame(tick);
        if (!held_) {
            ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        }
    }

    // One frame, not waiting for the workers, as the game runs them.
    void Tick(uint32_t tick) {
        now_ = tick;
        Frame(tick);
    }

    // Frames step ms apart up to and including tick.
    void RunUntil(uint32_t tick, uint32_t step = 250) {
        while (now_ != tick) Pass(tick - now_ < step ? tick : now_ + step);
    }

    void Chord() {
        Key(VK_CONTROL, true);
        Key('W', true);
        Pass(now_ + 16);
        Key('W', false);
        Pass(now_ + 16);
        Key(VK_CONTROL, false);
    }

    static int Count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    SettingsFile settings_;
    uint32_t now_ = 0;

    Reply Handle(const Request&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return reply_;
    }

    std::mutex mutex_;
    bool held_ = false;
    Reply reply_ = weather_service::WeatherReply(500);
    loopback::Server service_{[this](const Request& request) { return Handle(request); }};
};
