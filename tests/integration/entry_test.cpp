// The library entry and the script's life: registration on load,
// unregistration on unload, and a script that ends for good.
#include <dlfcn.h>

#include <cstdlib>

#include "plugin_harness.h"

namespace {

using EntryTest = PluginTest;
using DllMainFunction = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

TEST_F(EntryTest, LoadRegistersOneScriptAndUnloadDropsIt) {
    WriteFile("Skyloom.xml", "<SETTINGS/>");
    Load();
    EXPECT_EQ(hook::RegisteredScripts(), 1u);
    // Never run: the unload must drop it all the same.
    Unload();
    EXPECT_EQ(hook::RegisteredScripts(), 0u);
    // Running and parked in its wait: dropped too, and never resumed.
    WriteFile("Skyloom.xml",
              "<SETTINGS><ENABLED_ON_STARTUP>1</ENABLED_ON_STARTUP><HOLD_KEY>-1</HOLD_KEY>"
              "<PRESS_KEY>87</PRESS_KEY><LOCATION>London</LOCATION><LOG_WHEN_GET_SET_WEATHER>1"
              "</LOG_WHEN_GET_SET_WEATHER><LOG_URL_AND_RESPONSE>0</LOG_URL_AND_RESPONSE>"
              "<NOTIFY_WHEN_SET_WEATHER>1</NOTIFY_WHEN_SET_WEATHER></SETTINGS>");
    Load();
    EXPECT_EQ(hook::RegisteredScripts(), 1u);
    Frame(100000);
    EXPECT_EQ(hook::LiveScripts(), 1u);
    // Stopped at once; unregistered by the entry when the library goes,
    // which the fetch worker the frame started may put off until it ends.
    Unload();
    EXPECT_EQ(hook::LiveScripts(), 0u);
    auto resumes = hook::ScriptResumes();
    Frame(100016);
    EXPECT_EQ(hook::ScriptResumes(), resumes);
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    EXPECT_EQ(hook::RegisteredScripts(), 0u);
}

TEST_F(EntryTest, TheEntryForEachReason) {
    Load();
    auto dllMain = reinterpret_cast<DllMainFunction>(hook::PluginSymbol("DllMain"));
    ASSERT_NE(dllMain, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(dllMain), &info), 0);
    auto module = static_cast<HINSTANCE>(info.dli_fbase);
    // In this order: what the script hook then holds, a script of the module.
    struct Row {
        DWORD reason;
        size_t registered;
    } rows[] = {
        {DLL_THREAD_ATTACH, 1},
        {DLL_THREAD_DETACH, 1},
        {DLL_PROCESS_DETACH, 0},
        {DLL_PROCESS_ATTACH, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(dllMain(module, row.reason, nullptr), TRUE);
        EXPECT_EQ(hook::RegisteredScripts(), row.registered);
    }
    EXPECT_TRUE(hook::Calls().empty());
}

TEST_F(EntryTest, AScriptLeftRegisteredWhenItsLibraryGoesIsAFault) {
    setenv("SKYLOOM_ROGUE", "stays", 1);
    Load(SKYLOOM_ROGUE_PLUGIN_PATH);
    auto hold = reinterpret_cast<void (*)()>(hook::PluginSymbol("RogueHoldLibrary"));
    auto release = reinterpret_cast<void (*)()>(hook::PluginSymbol("RogueReleaseLibrary"));
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(release, nullptr);
    Frame(100000);
    EXPECT_EQ(hook::LiveScripts(), 1u);
    // A thread of the plug-in keeps the library past the unload: the hook
    // runs the script no more, and the detach has not come yet.
    hold();
    Unload();
    auto resumes = hook::ScriptResumes();
    Frame(100200);
    EXPECT_EQ(hook::ScriptResumes(), resumes);
    EXPECT_TRUE(hook::Errors().empty());
    release();
    ASSERT_TRUE(SkyloomOsWaitForThreads(10000));
    unsetenv("SKYLOOM_ROGUE");
    auto errors = hook::Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("unloaded with its script still registered"), std::string::npos) << errors[0];
    EXPECT_EQ(hook::RegisteredScripts(), 0u);
    // The fault was the point.
    hook::ResetRecords();
}

TEST_F(EntryTest, ScriptEndsWithTheControllerAndIsNotRunAgain) {
    // No settings file: the controller reports it and ends in its first frame.
    Load();
    Frame(100000);
    EXPECT_EQ(hook::LiveScripts(), 0u);
    auto calls = hook::Calls().size();
    for (uint32_t tick = 100016; tick < 101000; tick += 16) Frame(tick);
    EXPECT_EQ(hook::Calls().size(), calls);
    EXPECT_EQ(hook::Feed().size(), 1u);
    EXPECT_EQ(LogMessages().size(), 1u);
}

}  // namespace
