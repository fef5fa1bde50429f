// The wind and the rain level Skyloom has set, and the one log line that
// says what it set.
#include "control/wind_and_rain.h"

#include <numbers>
#include <string>

#include "common/messages.h"
#include "common/number_text.h"
#include "host/native_hashes.h"
#include "host/natives.h"
#include "log/log.h"

namespace {

// What Skyloom set last: kNotMeasured for a wind it never set, and
// kWeathersOwnRain while the weather has its own rain.
float windSpeedSet = kNotMeasured;
float windFromSet = kNotMeasured;
float rainLevelSet = kWeathersOwnRain;
// A rain level waits while a change of weather runs, until this tick.
bool rainWaits = false;
uint32_t rainDueTick = 0;

// What one call set, for its log line.
struct Said {
    bool speed = false, direction = false, rain = false;
};

void SetSpeed(float speed, Said& said) {
    native::Call(native::kSetWindSpeed, speed);
    windSpeedSet = speed;
    said.speed = true;
}

void SetDirection(float degrees, Said& said) {
    native::Call(native::kSetWindDirection, WindDirectionRadians(degrees));
    windFromSet = degrees;
    said.direction = true;
}

void SetRain(float level, Said& said) {
    native::Call(native::kSetRainLevel, level);
    rainLevelSet = level;
    said.rain = true;
}

// The rain level the record asks for, when it differs from the one set (or
// always, for a weather just set): a level of its own, or the weather's own
// rain where Skyloom had set a level.
void SetRainIfNeeded(float level, bool always, Said& said) {
    if (level == kWeathersOwnRain ? rainLevelSet != kWeathersOwnRain : always || level != rainLevelSet)
        SetRain(level, said);
}

// "Set wind to 3.4 m/s from 80 degrees, rain level 0.35", each part only
// where it was set; nothing when nothing was.
void Say(const Said& said, bool log) {
    if (!log || !(said.speed || said.direction || said.rain)) return;
    std::string line = message::kSetMeasured;
    if (said.speed || said.direction) line += message::kWind;
    if (said.speed) line += message::kWindTo + FixedText(windSpeedSet, 1) + message::kWindUnit;
    if (said.direction) line += message::kWindFrom + ShortestText(windFromSet) + message::kWindDegrees;
    if (said.rain) {
        if (said.speed || said.direction) line += ", ";
        line += message::kRainLevel;
        line +=
            rainLevelSet == kWeathersOwnRain ? std::string(message::kWeathersOwnRainLevel) : ShortestText(rainLevelSet);
    }
    LogLine(line);
}

}  // namespace

// The service gives the bearing the wind comes from, clockwise from north;
// the game's references give π for a wind from the south. Whether the
// game's angle runs clockwise, as bearings do, or counter-clockwise, as its
// headings do, is not known: clockwise is assumed, here alone.
float WindDirectionRadians(float degrees) { return degrees * (std::numbers::pi_v<float> / 180.0f); }

bool SetWindAndRain(const Measured& measured, uint32_t now, uint32_t transitionMs, bool log) {
    Said said;
    if (measured.windSpeed != kNotMeasured) SetSpeed(measured.windSpeed, said);
    if (measured.windFromDegrees != kNotMeasured) SetDirection(measured.windFromDegrees, said);
    // Rain that comes with the new weather comes as its change completes;
    // a change away from rain hands it back as it starts.
    rainWaits = transitionMs > 0 && measured.rainLevel != kWeathersOwnRain;
    rainDueTick = now + transitionMs;
    if (!rainWaits) SetRainIfNeeded(measured.rainLevel, true, said);
    Say(said, log);
    return rainWaits;
}

bool SetChangedWindAndRain(const Measured& measured, uint32_t now, bool log) {
    Said said;
    if (measured.windSpeed != kNotMeasured && measured.windSpeed != windSpeedSet) SetSpeed(measured.windSpeed, said);
    if (measured.windFromDegrees != kNotMeasured && measured.windFromDegrees != windFromSet)
        SetDirection(measured.windFromDegrees, said);
    // The difference, as a signed number, keeps the comparison right across the tick's wrap.
    if (rainWaits && static_cast<int32_t>(now - rainDueTick) >= 0) rainWaits = false;
    if (!rainWaits) SetRainIfNeeded(measured.rainLevel, false, said);
    Say(said, log);
    return rainWaits;
}

void LetGoOfWindAndRain(bool log) {
    rainWaits = false;
    windSpeedSet = kNotMeasured;
    windFromSet = kNotMeasured;
    Said said;
    SetRainIfNeeded(kWeathersOwnRain, false, said);
    Say(said, log);
}

void ResetWindAndRain() {
    windSpeedSet = kNotMeasured;
    windFromSet = kNotMeasured;
    rainLevelSet = kWeathersOwnRain;
    rainWaits = false;
    rainDueTick = 0;
}
