// The weather type names.
#include "common/weather_names.h"

// Each row becomes one char array defined here, so every user shares its single address.
#define SKYLOOM_WEATHER_NAME_DEFINITION(constant, name) const char constant[] = name;
SKYLOOM_WEATHER_NAMES(SKYLOOM_WEATHER_NAME_DEFINITION)
#undef SKYLOOM_WEATHER_NAME_DEFINITION

const char kWeatherError[] = "error";
