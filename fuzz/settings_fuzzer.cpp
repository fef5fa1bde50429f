// The settings loader on any content of Skyloom.xml, parsed from memory.
// A load either fills every field or fails with one of the errors the
// controller reports; anything else, or a memory fault, is a finding.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WeatherSettings = {};
    try {
        LoadSettingsFromMemory(reinterpret_cast<const char*>(data), size);
    } catch (const std::runtime_error&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }
    // The worker puts both texts into the request URL.
    if (WeatherSettings.location == nullptr || WeatherSettings.apiKey == nullptr) std::abort();
    if (WeatherSettings.apiKey[0] == '\0') std::abort();
    return 0;
}
