// Calls of the stand-ins that a host can make fail on purpose
// (SkyloomOsFailCall in os_control.h), to test the callers' failure paths.
#pragma once

enum class FailPoint { kBeginThread, kModuleHandle, kOpenShared };

// True when this call is the one asked to fail; each call counts.
bool FailThisCall(FailPoint point);
