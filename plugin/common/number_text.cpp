// Numbers as text, without the C locale's help.
#include "common/number_text.h"

#include <charconv>

std::string FixedText(double value, int decimals) {
    char text[64];
    // to_chars ignores the locale, so the point is always '.'; it writes no terminator, so
    // result.ptr marks the end.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string ShortestText(float value) {
    char text[64];
    // With no format given, to_chars writes the shortest text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
