// The game around the plug-in for tests: the stand-in script hook inside a
// fresh working directory, with virtual time and keys, HTTP sent to a port
// where nothing listens, and each test's end checked for workers left
// running and natives called off the script fiber.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "closed_port.h"
#include "host_api.h"
#include "log_messages.h"
#include "os_control.h"
#include "temp_workdir.h"

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fetch workers must never reach the real service: unless a test
        // routes them to a local one, they meet a port where nothing listens
        // and their downloads fail, which they report to nobody.
        SkyloomOsRouteHttpThrough(kClosedPort);
        hook::ResetRecords();
        hook::ResetWorld();
        SkyloomOsReleaseAllKeys();
        SkyloomOsSetTick(100000);
    }

    void TearDown() override {
        // A worker holds the plug-in until it ends; the next test's start
        // must find it gone.
        EXPECT_TRUE(SkyloomOsWaitForThreads(10000)) << "a fetch worker is still running";
        EXPECT_TRUE(hook::Violations().empty()) << "a native ran off the script fiber";
        for (const auto& error : hook::Errors()) ADD_FAILURE() << "script hook error: " << error;
    }

    static void WriteFile(const std::string& name, const std::string& text) { TempWorkingDirectory::Write(name, text); }
    static std::string ReadFile(const std::string& name) { return TempWorkingDirectory::Read(name); }

    // One game frame at tick.
    static void Frame(uint32_t tick) {
        SkyloomOsSetTick(tick);
        hook::RunFrame();
    }

    static void Key(int vKey, bool down) { SkyloomOsSetKey(vKey, down); }

private:
    TempWorkingDirectory workdir_{"skyloom-plugin"};
};
