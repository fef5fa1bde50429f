// Loads the plug-in library into the stand-in script hook (game_harness.h),
// as the game would run it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "game_harness.h"

class PluginTest : public GameTest {
protected:
    void TearDown() override {
        if (loaded_) hook::UnloadPlugin();
        GameTest::TearDown();
    }

    void Load(const char* path = SKYLOOM_PLUGIN_PATH) {
        std::string error;
        ASSERT_TRUE(hook::LoadPlugin(path, &error)) << error;
        loaded_ = true;
    }

    void Unload() {
        hook::UnloadPlugin();
        loaded_ = false;
    }

    // Unloaded, with every worker gone: nothing of the plug-in stays loaded,
    // no reference on it left behind.
    void UnloadCompletely(const char* path = SKYLOOM_PLUGIN_PATH) {
        Unload();
        ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
        void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "a reference on the plug-in was left behind";
        if (still != nullptr) dlclose(still);
    }

private:
    bool loaded_ = false;
};
