// Stores one of the loaded plug-in's own weather names into its
// LatestWeather, as a fetch worker does: for the tests and the bench, which
// drive the controller without a network.
#pragma once

#include <atomic>

#include "host_api.h"

// constantName is the name's symbol, e.g. "kWeatherRain". False when the
// plug-in loaded last does not export it or LatestWeather.
inline bool StoreLatestWeatherInPlugin(const char* constantName) {
    auto* latest = static_cast<std::atomic<const char*>*>(hook::PluginSymbol("LatestWeather"));
    auto* name = static_cast<const char*>(hook::PluginSymbol(constantName));
    if (latest == nullptr || name == nullptr) return false;
    latest->store(name);
    return true;
}
