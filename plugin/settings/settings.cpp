// The player's settings as read from Skyloom.xml, and the loader that fills
// them in.
#include "settings/settings.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/messages.h"
#include "common/string_to_int.h"
#include "log/checkpoint.h"

constinit WeatherSettingsRecord WeatherSettings{};

namespace {

constexpr char kFileName[] = "Skyloom.xml";

// The copies behind WeatherSettings.location and .apiKey. Workers read them
// after the controller has ended too, so they live until the library is
// unloaded (or a later LoadSettings replaces them).
std::unique_ptr<char[]> ownedLocation;
std::unique_ptr<char[]> ownedApiKey;

[[noreturn]] void ThrowSettingsError(const std::string& message,
                                     SettingsErrorKind kind = SettingsErrorKind::kFileBroken) {
    throw SettingsException<std::runtime_error>(std::runtime_error(message), {kind, nullptr});
}

[[noreturn]] void ThrowLoadError(const tinyxml2::XMLDocument& document) {
    switch (document.ErrorID()) {
        case tinyxml2::XML_ERROR_FILE_NOT_FOUND:
            ThrowSettingsError(message::kSettingsNotFound, SettingsErrorKind::kFileUnreadable);
        case tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED:
            ThrowSettingsError(message::kSettingsNotOpened, SettingsErrorKind::kFileUnreadable);
        case tinyxml2::XML_ERROR_FILE_READ_ERROR:
            ThrowSettingsError(message::kSettingsNotRead, SettingsErrorKind::kFileUnreadable);
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
            ThrowSettingsError(message::kSettingsEmpty);
        default:
            ThrowSettingsError(message::kSettingsNotXml + std::string(document.ErrorStr()));
    }
}

const tinyxml2::XMLElement& RequireElement(const tinyxml2::XMLElement& settings, const char* name) {
    const tinyxml2::XMLElement* element = settings.FirstChildElement(name);
    if (element == nullptr) {
        ThrowSettingsError(message::kSettingsElement + std::string(name) + message::kSettingsElementMissing);
    }
    return *element;
}

const char* RequireText(const tinyxml2::XMLElement& settings, const char* name) {
    const char* text = RequireElement(settings, name).GetText();
    if (text == nullptr) {
        ThrowSettingsError(message::kSettingsElement + std::string(name) + message::kSettingsElementEmpty);
    }
    return text;
}

int32_t ReadInt(const tinyxml2::XMLElement& settings, const char* name) {
    const char* text = RequireText(settings, name);
    try {
        return StringToInt(text, 0);
    } catch (const std::invalid_argument& refused) {
        throw SettingsException<std::invalid_argument>(refused, {SettingsErrorKind::kNumberUnreadable, name});
    } catch (const std::out_of_range& refused) {
        throw SettingsException<std::out_of_range>(refused, {SettingsErrorKind::kNumberUnreadable, name});
    }
}

bool ReadFlag(const tinyxml2::XMLElement& settings, const char* name) { return ReadInt(settings, name) != 0; }

// An element added after the first files were written: a file without it
// gets 0, which keeps the behaviour those files had.
int32_t ReadOptionalInt(const tinyxml2::XMLElement& settings, const char* name, int32_t highest) {
    if (settings.FirstChildElement(name) == nullptr) return 0;
    const int32_t value = ReadInt(settings, name);
    if (value < 0 || value > highest) {
        const std::string message =
            message::kSettingsElement + std::string(name) + message::kSettingsElementRange + std::to_string(highest);
        throw SettingsException<std::out_of_range>(std::out_of_range(message),
                                                   {SettingsErrorKind::kNumberOutOfRange, name});
    }
    return value;
}

bool HasNonWhiteSpace(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!IsWhiteSpace(*text)) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<char[]> Copy(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

void StoreLocation(const char* text) {
    auto copy = Copy(text);
    // Point at the new copy before the old one goes.
    WeatherSettings.location = copy.get();
    ownedLocation = std::move(copy);
}

void StoreApiKey(const char* key) {
    std::unique_ptr<char[]> copy;
    if (key != nullptr && HasNonWhiteSpace(key)) copy = Copy(key);
    WeatherSettings.apiKey = copy != nullptr ? copy.get() : kBuiltInApiKey;
    ownedApiKey = std::move(copy);
}

}  // namespace

void ResetSettings() {
    WeatherSettings = {};
    ownedLocation.reset();
    ownedApiKey.reset();
}

namespace {

// The steps after the load, shared by the file and the in-memory loader.
void ReadSettings(const tinyxml2::XMLDocument& document, tinyxml2::XMLError loaded) {
    CHECKPOINT(record::kSettingsDocumentLoaded);
    if (loaded != tinyxml2::XML_SUCCESS) {
        ThrowLoadError(document);
    }

    const tinyxml2::XMLElement* settings = document.FirstChildElement("SETTINGS");
    CHECKPOINT(record::kSettingsRootSought);
    if (settings == nullptr) {
        ThrowSettingsError(message::kSettingsNoRoot);
    }

    // Each field is stored as soon as it is read, so a failure part way
    // leaves the earlier ones in place.
    WeatherSettings.enabled = ReadFlag(*settings, "ENABLED_ON_STARTUP");
    WeatherSettings.holdKey = ReadInt(*settings, "HOLD_KEY");
    WeatherSettings.pressKey = ReadInt(*settings, "PRESS_KEY");
    StoreLocation(RequireText(*settings, "LOCATION"));
    WeatherSettings.logWhenGetSetWeather = ReadFlag(*settings, "LOG_WHEN_GET_SET_WEATHER");
    WeatherSettings.logUrlAndResponse = ReadFlag(*settings, "LOG_URL_AND_RESPONSE");
    WeatherSettings.notifyWhenSetWeather = ReadFlag(*settings, "NOTIFY_WHEN_SET_WEATHER");

    // The key is optional: without one of their own, players share the built-in key.
    const tinyxml2::XMLElement* apiKey = settings->FirstChildElement("API_KEY");
    CHECKPOINT_KEYS(WeatherSettings.holdKey, WeatherSettings.pressKey);
    StoreApiKey(apiKey != nullptr ? apiKey->GetText() : nullptr);
    WeatherSettings.transitionSeconds = ReadOptionalInt(*settings, "TRANSITION_SECONDS", kMostTransitionSeconds);
    WeatherSettings.syncClock = ReadOptionalInt(*settings, "SYNC_CLOCK", 1) != 0;
}

}  // namespace

void LoadSettingsFrom(const char* path) {
    tinyxml2::XMLDocument document;
    tinyxml2::XMLError loaded = document.LoadFile(path);
    ReadSettings(document, loaded);
}

void LoadSettings() { LoadSettingsFrom(kFileName); }

void LoadSettingsFromMemory(const char* text, size_t size) {
    tinyxml2::XMLDocument document;
    // The file loader parses the file's bytes the same way: copied whole,
    // read up to the first NUL byte.
    tinyxml2::XMLError loaded = document.Parse(text, size);
    ReadSettings(document, loaded);
}
