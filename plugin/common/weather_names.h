// The game's weather type names that Skyloom sets, in one table. Each is
// held once and passed by reference; names are compared by identity, never
// by their characters.
#pragma once

using WeatherName = const char*;

// X(constant, name): one row a weather type of the game.
#define SKYLOOM_WEATHER_NAMES(X)                             \
    X(kWeatherThunder, "THUNDER")                            \
    X(kWeatherRain, "RAIN")                                  \
    X(kWeatherSnowLight, "SNOWLIGHT")                        \
    X(kWeatherSnow, "SNOW")                                  \
    X(kWeatherBlizzard, "BLIZZARD")                          \
    X(kWeatherSmog, "SMOG")                                  \
    X(kWeatherFoggy, "FOGGY")                                \
    X(kWeatherExtraSunny, "EXTRASUNNY")                      \
    X(kWeatherClouds, "CLOUDS")                              \
    X(kWeatherOvercast, "OVERCAST")                          \
    /* Light snowfall with snow lying on roads and roofs. */ \
    X(kWeatherXmas, "XMAS")

#define SKYLOOM_WEATHER_NAME_DECLARATION(constant, name) extern const char constant[];
SKYLOOM_WEATHER_NAMES(SKYLOOM_WEATHER_NAME_DECLARATION)
#undef SKYLOOM_WEATHER_NAME_DECLARATION

// Not a weather type: "nothing fetched", or a code the table does not know.
extern const char kWeatherError[];

// Every weather type of the table, for code that must know them all.
#define SKYLOOM_WEATHER_NAME_ENTRY(constant, name) constant,
inline constexpr WeatherName kWeatherNames[] = {SKYLOOM_WEATHER_NAMES(SKYLOOM_WEATHER_NAME_ENTRY)};
#undef SKYLOOM_WEATHER_NAME_ENTRY
