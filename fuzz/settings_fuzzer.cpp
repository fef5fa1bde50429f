// The settings loader on any content of Skyloom.xml, parsed from memory.
// A load either fills every field or fails with one of the errors the
// controller reports; anything else, or a memory fault, is a finding.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WeatherSettingsRecord settings;
    try {
        LoadSettingsFromMemory(reinterpret_cast<const char*>(data), size, settings);
    } catch (const std::runtime_error&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }
    // The request is made from both texts; the key is never empty.
    if (settings.apiKey.empty()) std::abort();
    // A place in another form than a name holds the numbers its request needs.
    const WeatherPlace& place = settings.location;
    using Form = WeatherPlace::Form;
    if (place.form == Form::kCoordinates && (place.latitude.empty() || place.longitude.empty())) std::abort();
    if (place.form == Form::kCityId && place.cityId.empty()) std::abort();
    return 0;
}
