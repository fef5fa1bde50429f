// StringToInt on any text, in both bases the plug-in uses, checked against
// a reference written separately from it: the digits are picked out first
// and their value judged as a string, not accumulated with a bound.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/string_to_int.h"

namespace {

struct Expected {
    enum { kValue, kInvalid, kOutOfRange } kind;
    int64_t value = 0;
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

Expected Reference(const std::string& text, int base) {
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int radix = 10;
    if (base == 0 && text.compare(at, 2, "0x") == 0) {
        radix = 16;
        at += 2;
    } else if (base == 0 && text.compare(at, 2, "0X") == 0) {
        radix = 16;
        at += 2;
    } else if (base == 0 && text.compare(at, 1, "0") == 0) {
        radix = 8;
    }
    const char* digits = radix == 16 ? "0123456789abcdefABCDEF" : radix == 8 ? "01234567" : "0123456789";
    std::string run;
    // text ends at its first NUL, as the C string the conversion sees.
    while (at < text.size() && text[at] != '\0' && std::strchr(digits, text[at]) != nullptr) run += text[at++];
    if (run.empty()) return {Expected::kInvalid};
    run.erase(0, std::min(run.find_first_not_of('0'), run.size() - 1));
    // 2^31 needs at most 11 octal digits; anything longer is out of range.
    if (run.size() > 12) return {Expected::kOutOfRange};
    uint64_t magnitude = 0;
    std::from_chars(run.data(), run.data() + run.size(), magnitude, radix);
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return {Expected::kOutOfRange};
    return {Expected::kValue, value};
}

void Check(const std::string& text, int base) {
    Expected expected = Reference(text, base);
    try {
        int32_t value = StringToInt(text.c_str(), base);
        if (expected.kind != Expected::kValue || expected.value != value) std::abort();
    } catch (const std::invalid_argument& error) {
        if (expected.kind != Expected::kInvalid || std::strcmp(error.what(), "invalid stoi argument") != 0)
            std::abort();
    } catch (const std::out_of_range& error) {
        if (expected.kind != Expected::kOutOfRange || std::strcmp(error.what(), "stoi argument out of range") != 0)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text, 0);
    Check(text, 10);
    return 0;
}
