// The plug-in's script: loads the settings, then one pass per game frame.
#pragma once

#include <cstdint>

// Passes closer together than this neither look at the keys nor apply weather.
inline constexpr uint32_t kPollIntervalMs = 5;

// Runs until an exception ends it; the exception is logged and posted first.
// Script fiber only.
void ControllerLoop();

// The controller's records as a fresh load has them.
void ResetController();
