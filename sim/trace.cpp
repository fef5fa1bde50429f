// The trace's JSON lines.
#include "trace.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
    // Reading each byte as unsigned makes the comparisons with 0x80 to 0xF4 below hold whatever
    // the signedness of char.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // Lead bytes 0xC2 to 0xDF give 2, 0xE0 to 0xEF give 3 and 0xF0 to 0xF4 give 4. Any lead below
    // 0xC2, including the continuation bytes 0x80 to 0xBF and the overlong leads 0xC0 and 0xC1,
    // gives 0.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    // A sequence cut off by the end of the text is rejected here, before any byte past it is read.
    // This also keeps byte(at + 1) below in range.
    if (length == 0 || at + length > text.size()) return 0;
    // Each byte after the lead must have the form 10xxxxxx.
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    unsigned char second = byte(at + 1);
    // For example, E0 80 80 would spell U+0000 in three bytes. ED A0 80 would be the surrogate
    // U+D800. F4 90 80 80 would be U+110000.
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", code);
    out += escape;
}

}  // namespace

// Wraps text in quotes. Well-formed multi-byte UTF-8 is copied unchanged, while a byte that starts
// no valid sequence is written as the code point of the same number.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // On failure only the lead byte is escaped and the scan moves on by one, so each
            // continuation byte after it is then escaped on its own.
            if (size_t length = Utf8Length(text, i)) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                AppendEscape(out, c);
                ++i;
            }
            // The index has already moved past the sequence, so the shared ++i at the end of the
            // loop is skipped.
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The remaining control characters below 0x20 are escaped. Everything else in
                // ASCII, including 0x7F, is copied as it is.
                if (c < 0x20)
                    AppendEscape(out, c);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

// The object is left open here so that Raw can keep appending ,"name":value pairs after the four
// fields every line starts with.
JsonLine::JsonLine(std::string_view event, uint64_t timeMs, uint64_t frame, uint32_t tick) {
    text_ = "{\"event\":" + JsonString(event) + ",\"time\":" + std::to_string(timeMs) +
            ",\"frame\":" + std::to_string(frame) + ",\"tick\":" + std::to_string(tick);
}

JsonLine& JsonLine::String(std::string_view name, std::string_view value) { return Raw(name, JsonString(value)); }
JsonLine& JsonLine::Number(std::string_view name, int64_t value) { return Raw(name, std::to_string(value)); }
JsonLine& JsonLine::Bool(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }

// The value is appended verbatim, so it must already be valid JSON. String, Number, Bool and
// NativeArguments produce such values.
JsonLine& JsonLine::Raw(std::string_view name, std::string_view value) {
    text_ += ',';
    text_ += JsonString(name);
    text_ += ':';
    text_ += value;
    return *this;
}

// Builds a JSON array with one element per raw word. The words are typed by their signature letter
// only when values, signature and raw are all the same length; otherwise each raw word becomes a
// quoted hex string, so 255 gives "0xFF".
std::string NativeArguments(const hook::NativeCall& call) {
    std::string out = "[";
    bool decoded = call.values.size() == call.signature.size() && call.values.size() == call.raw.size();
    for (size_t i = 0; i < call.raw.size(); ++i) {
        if (i > 0) out += ',';
        if (!decoded) {
            char hex[24];
            // The 24 bytes hold "0x", at most 16 hex digits of a 64-bit word, and the terminator.
            std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(call.raw[i]));
            out += JsonString(hex);
            continue;
        }
        const std::string& value = call.values[i];
        switch (call.signature[i]) {
            case 's':
                out += JsonString(value);
                break;
            case 'b':
                // Any text other than "0" counts as true.
                out += value != "0" ? "true" : "false";
                break;
            case 'f':
                // JSON has no infinities or NaN: those stay text.
                out += std::isfinite(std::strtod(value.c_str(), nullptr)) ? value : JsonString(value);
                break;
            // For the other signature letters the decoded text is written unquoted, as a JSON
            // number.
            default:
                out += value;
                break;
        }
    }
    return out + "]";
}

// The file is closed only when Open succeeded.
TraceWriter::~TraceWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

// "wb" truncates any trace already at the path. The error text is set only on failure, so callers
// read it only when false is returned.
bool TraceWriter::Open(const std::filesystem::path& path, std::string* error) {
    file_ = std::fopen(path.string().c_str(), "wb");
    if (file_ == nullptr) *error = "cannot write the trace " + path.string() + ": " + std::strerror(errno);
    return file_ != nullptr;
}

// A writer that was never opened drops every line. Each line ends in a newline, which gives one
// JSON object per line.
void TraceWriter::Write(const JsonLine& line) {
    if (file_ == nullptr) return;
    std::string text = line.Text();
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
}

// Writes one "native" event per call, with the call's own frame and tick and its arguments as the
// array NativeArguments builds.
void TraceWriter::Native(const hook::NativeCall& call, uint64_t timeMs) {
    Write(JsonLine("native", timeMs, call.frame, call.tick)
              .String("hash", hook::HashText(call.hash))
              .String("name", call.name)
              .Raw("args", NativeArguments(call))
              .Bool("fiber", call.onScriptFiber));
}

}  // namespace sim
