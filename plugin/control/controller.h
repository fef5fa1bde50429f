// The plug-in's script: loads the settings, then one pass per game frame.
#pragma once

#include <cstdint>

#include "common/weather_names.h"

// The name the controller applied last; the sentinel until the first apply.
extern WeatherName AppliedWeather;
// Set while the press key is down and its release is awaited.
extern bool toggleLatch;
// The tick of the last look at the keys, which happens every kPollIntervalMs.
extern uint32_t lastPollTick;

// Passes closer together than this neither look at the keys nor apply weather.
inline constexpr uint32_t kPollIntervalMs = 5;

// Runs until an exception ends it; the exception is logged and posted first.
// Script fiber only.
void ControllerLoop();

// The controller's records as a fresh load has them.
void ResetController();
