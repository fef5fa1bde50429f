// A Skyloom.xml for tests and the bench: every element with a sensible value,
// each open to change or to leave out. The one list of the settings elements
// outside the plug-in, written out on purpose: it states the file format the
// plug-in must read, as a check independent of the plug-in's own code.
#pragma once

#include <set>
#include <string>

struct SettingsFile {
    std::string enabled = "1";
    std::string holdKey = "17";
    std::string pressKey = "0x57";
    std::string location = "London";
    std::string logWhenGetSetWeather = "1";
    std::string logUrlAndResponse = "0";
    std::string notifyWhenSetWeather = "1";
    std::string apiKey;
    std::string transitionSeconds = "0";
    std::string syncClock = "0";
    std::string followWindAndRain = "0";
    std::string snowOnGround = "0";
    std::string pauseInMissions = "0";
    std::string plainHttp = "0";
    // Names of elements left out of the file.
    std::set<std::string> left;

    // Sets the text of the element with that name.
    SettingsFile& With(const std::string& name, const std::string& text);
    SettingsFile& Without(const std::string& name) {
        left.insert(name);
        return *this;
    }
    std::string Text() const;
};

struct SettingsElement {
    const char* name;
    std::string SettingsFile::*text;
    bool mayBeLeftOut;
    bool mayBeEmpty;
};

// The elements of SETTINGS, in the order the plug-in reads them.
inline constexpr SettingsElement kSettingsElements[] = {
    {"ENABLED_ON_STARTUP", &SettingsFile::enabled, false, false},
    {"HOLD_KEY", &SettingsFile::holdKey, false, false},
    {"PRESS_KEY", &SettingsFile::pressKey, false, false},
    {"LOCATION", &SettingsFile::location, false, false},
    {"LOG_WHEN_GET_SET_WEATHER", &SettingsFile::logWhenGetSetWeather, false, false},
    {"LOG_URL_AND_RESPONSE", &SettingsFile::logUrlAndResponse, false, false},
    {"NOTIFY_WHEN_SET_WEATHER", &SettingsFile::notifyWhenSetWeather, false, false},
    {"API_KEY", &SettingsFile::apiKey, true, true},
    // Added later: a file written before them has none of them.
    {"TRANSITION_SECONDS", &SettingsFile::transitionSeconds, true, false},
    {"SYNC_CLOCK", &SettingsFile::syncClock, true, false},
    {"FOLLOW_WIND_AND_RAIN", &SettingsFile::followWindAndRain, true, false},
    {"SNOW_ON_GROUND", &SettingsFile::snowOnGround, true, false},
    {"PAUSE_IN_MISSIONS", &SettingsFile::pauseInMissions, true, false},
    {"PLAIN_HTTP", &SettingsFile::plainHttp, true, false},
};

inline SettingsFile& SettingsFile::With(const std::string& name, const std::string& text) {
    for (const SettingsElement& element : kSettingsElements)
        if (name == element.name) this->*element.text = text;
    return *this;
}

inline std::string SettingsFile::Text() const {
    std::string xml = "<?xml version=\"1.0\"?>\n<SETTINGS>\n";
    for (const SettingsElement& element : kSettingsElements) {
        if (left.count(element.name) != 0) continue;
        xml += std::string("  <") + element.name + ">" + this->*element.text + "</" + element.name + ">\n";
    }
    return xml + "</SETTINGS>\n";
}
