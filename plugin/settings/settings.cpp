// The loader that fills a settings record in from Skyloom.xml, element by
// element as the table lists them.
#include "settings/settings.h"

#include <tinyxml2.h>

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (DigitValue(c, 10) < 0) return false;
    return true;
}

// One number of LAT,LON: an optional sign, digits, and an optional '.' with
// digits, white space around it ignored. Returned as the request sends it,
// without a '+'; nothing when it is no such number (1e3, .5, 5.).
std::optional<std::string> Coordinate(std::string_view text) {
    text = Trimmed(text);
    std::string number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') number = "-";
        text.remove_prefix(1);
    }
    const std::string_view whole = text.substr(0, text.find('.'));
    if (!AllDigits(whole)) return std::nullopt;
    if (whole.size() < text.size() && !AllDigits(text.substr(whole.size() + 1))) return std::nullopt;
    return number + std::string(text);
}

// Whether a coordinate as Coordinate returns it lies within limit degrees
// either way. Read digit by digit, with no floating point, whose conversion
// would depend on the locale.
bool WithinDegrees(const std::string& number, int limit) {
    std::string_view digits = number;
    if (digits.front() == '-') digits.remove_prefix(1);
    const size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    if (whole.size() > 3) return false;
    int degrees = 0;
    for (char c : whole) degrees = degrees * 10 + DigitValue(c, 10);
    if (degrees != limit) return degrees < limit;
    // Exactly the limit: only with no fraction beyond it.
    if (point == std::string_view::npos) return true;
    return digits.substr(point + 1).find_first_not_of('0') == std::string_view::npos;
}

[[noreturn]] void ThrowLocationRange(const char* range) {
    const std::string message = message::kSettingsElement + std::string("LOCATION") + range;
    throw SettingsException<std::out_of_range>(std::out_of_range(message),
                                               {SettingsErrorKind::kNumberOutOfRange, "LOCATION"});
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

WeatherPlace Read(setting::Location, const tinyxml2::XMLElement& settings, const Row& row,
                  const WeatherSettingsRecord&) {
    return PlaceOf(RequireText(settings, row.name));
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

WeatherPlace PlaceOf(const std::string& location) {
    WeatherPlace place;
    place.written = location;
    // Parameters the player adds stay as written, after whichever form.
    const size_t tail = location.find('&');
    const std::string_view head = Trimmed(std::string_view(location).substr(0, tail));
    const std::string_view idPrefix = head.substr(0, 3);
    if (idPrefix.size() == 3 && (idPrefix[0] | 0x20) == 'i' && (idPrefix[1] | 0x20) == 'd' && idPrefix[2] == ':') {
        const std::string_view number = Trimmed(head.substr(3));
        if (!AllDigits(number))
            ThrowSettingsError(message::kSettingsElement + std::string("LOCATION") + message::kSettingsCityId);
        place.form = WeatherPlace::Form::kCityId;
        place.cityId = number;
        if (tail != std::string::npos) place.tail = location.substr(tail);
        return place;
    }
    const size_t comma = head.find(',');
    if (comma == std::string_view::npos) return place;
    std::optional<std::string> latitude = Coordinate(head.substr(0, comma));
    std::optional<std::string> longitude = Coordinate(head.substr(comma + 1));
    // Anything else with a comma is a name: Paris,FR, 10115,DE.
    if (!latitude || !longitude) return place;
    if (!WithinDegrees(*latitude, 90)) ThrowLocationRange(message::kSettingsLatitudeRange);
    if (!WithinDegrees(*longitude, 180)) ThrowLocationRange(message::kSettingsLongitudeRange);
    place.form = WeatherPlace::Form::kCoordinates;
    place.latitude = std::move(*latitude);
    place.longitude = std::move(*longitude);
    if (tail != std::string::npos) place.tail = location.substr(tail);
    return place;
}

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
