// Calls of the stand-ins that a host can make fail on purpose
// (SkyloomOsFailCalls in os_control.h), to test the callers' failure paths.
#pragma once

// Every stand-in the plug-in calls that can fail, in the order of kFailableNames.
enum class FailPoint {
    kBeginThread,
    kModuleHandle,
    kOpenShared,
    kWriteShared,
    kGrowHeap,
    kInternetOpen,
    kInternetSetOption,
    kInternetOpenUrl,
    kInternetReadFile,
    kInternetCloseHandle,
};

// True when this call is one asked to fail; each call counts while armed.
bool FailThisCall(FailPoint point);
