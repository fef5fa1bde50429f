// Calls of the stand-ins that a host can make fail on purpose
// (SkyloomOsFailCalls in os_control.h), to test the callers' failure paths.
#pragma once

// Every stand-in the plug-in calls that can fail: X(point, the name a host
// gives it to SkyloomOsFailCalls, how it fails). The one list of them; the
// enum and the names below are made from it.
#define SKYLOOM_FAILABLE_CALLS(X)                                                       \
    X(kBeginThread, "_beginthreadex", "returns 0")                                      \
    X(kModuleHandle, "GetModuleHandleExA", "FALSE")                                     \
    X(kOpenShared, "_fsopen", "null")                                                   \
    X(kWriteShared, "fwrite", "a write to a stream _fsopen opened fails")               \
    X(kGrowHeap, "realloc", "the plug-in's heap growth: null")                          \
    X(kInternetOpen, "InternetOpenA", "null, ERROR_INTERNET_INTERNAL_ERROR")            \
    X(kInternetSetOption, "InternetSetOptionA", "FALSE, ERROR_INTERNET_INTERNAL_ERROR") \
    X(kInternetOpenUrl, "InternetOpenUrlA", "null, ERROR_INTERNET_INTERNAL_ERROR")      \
    X(kInternetReadFile, "InternetReadFile", "FALSE, ERROR_INTERNET_INTERNAL_ERROR")    \
    X(kInternetCloseHandle, "InternetCloseHandle", "FALSE, the handle released all the same")

enum class FailPoint {
#define SKYLOOM_FAIL_POINT(point, name, how) point,
    SKYLOOM_FAILABLE_CALLS(SKYLOOM_FAIL_POINT)
#undef SKYLOOM_FAIL_POINT
};

// True when this call is one asked to fail; each call counts while armed.
bool FailThisCall(FailPoint point);
