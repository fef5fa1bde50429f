// The loader that fills a settings record in from Skyloom.xml, element by
// element as the table lists them.
#include "settings/settings.h"

#include <tinyxml2.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "common/messages.h"
#include "common/string_to_int.h"
#include "log/checkpoint.h"

namespace {

constexpr char kFileName[] = "Skyloom.xml";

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

// An element added after the first files were written: a file without it
// gets `missing`, which keeps the behaviour those files had.
int32_t ReadOptionalInt(const tinyxml2::XMLElement& settings, const char* name, int32_t highest, int32_t missing) {
    if (settings.FirstChildElement(name) == nullptr) return missing;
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

// One reader a kind of the table, each given the element's row and what was
// read before it.
struct Row {
    const char* name;
    int32_t highest;
    int32_t missing;
};

bool Read(setting::Flag, const tinyxml2::XMLElement& settings, const Row& row, const WeatherSettingsRecord&) {
    return ReadInt(settings, row.name) != 0;
}

int32_t Read(setting::Key, const tinyxml2::XMLElement& settings, const Row& row, const WeatherSettingsRecord&) {
    return ReadInt(settings, row.name);
}

std::string Read(setting::Text, const tinyxml2::XMLElement& settings, const Row& row, const WeatherSettingsRecord&) {
    return RequireText(settings, row.name);
}

std::string Read(setting::ApiKey, const tinyxml2::XMLElement& settings, const Row& row,
                 [[maybe_unused]] const WeatherSettingsRecord& read) {
    // The diagnostic record of the keys comes after the required elements.
    CHECKPOINT_KEYS(read.holdKey, read.pressKey);
    const tinyxml2::XMLElement* element = settings.FirstChildElement(row.name);
    const char* key = element != nullptr ? element->GetText() : nullptr;
    // Without a key of their own, players share the built-in one.
    return key != nullptr && HasNonWhiteSpace(key) ? key : kBuiltInApiKey;
}

bool Read(setting::Switch, const tinyxml2::XMLElement& settings, const Row& row, const WeatherSettingsRecord&) {
    return ReadOptionalInt(settings, row.name, row.highest, row.missing) != 0;
}

int32_t Read(setting::Seconds, const tinyxml2::XMLElement& settings, const Row& row, const WeatherSettingsRecord&) {
    return ReadOptionalInt(settings, row.name, row.highest, row.missing);
}

// The steps after the load, shared by the file and the in-memory loader.
void ReadSettings(const tinyxml2::XMLDocument& document, tinyxml2::XMLError loaded, WeatherSettingsRecord& into) {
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
#define SKYLOOM_READ_SETTING(element, field, kind, highest, missing, offWords, onWords) \
    into.field = Read(setting::kind{}, *settings, Row{#element, highest, missing}, into);
    SKYLOOM_SETTINGS(SKYLOOM_READ_SETTING)
#undef SKYLOOM_READ_SETTING
}

}  // namespace

#define SKYLOOM_SETTING_NAME(element, field, kind, highest, missing, offWords, onWords) \
    {#element, setting::kind::kOptional},
const SettingsElementName kSettingsElementNames[] = {SKYLOOM_SETTINGS(SKYLOOM_SETTING_NAME)};
#undef SKYLOOM_SETTING_NAME
const size_t kSettingsElementCount = std::size(kSettingsElementNames);

void LoadSettingsFrom(const char* path, WeatherSettingsRecord& settings) {
    tinyxml2::XMLDocument document;
    tinyxml2::XMLError loaded = document.LoadFile(path);
    ReadSettings(document, loaded, settings);
}

void LoadSettings(WeatherSettingsRecord& settings) { LoadSettingsFrom(kFileName, settings); }

void LoadSettingsFromMemory(const char* text, size_t size, WeatherSettingsRecord& settings) {
    tinyxml2::XMLDocument document;
    // The file loader parses the file's bytes the same way: copied whole,
    // read up to the first NUL byte.
    tinyxml2::XMLError loaded = document.Parse(text, size);
    ReadSettings(document, loaded, settings);
}
