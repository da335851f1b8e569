// Theme file preview: whole-file checks, then one key = value line at a time.
#include "TermEngine/theme/TesseltThemePreview.h"

#include <charconv>

#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
namespace {

// Strips blanks, tabs and carriage returns from both ends, so a file with CRLF line ends parses
// like one with plain newlines. Text holding nothing else gives an empty view. The result points
// into the caller's bytes and copies nothing.
std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Checks the whole file before reading any line, size first, so that an oversized file is refused
// before it is decoded. After that nothing throws for bad content: each unusable line ends in
// record().
TesseltThemePreview::TesseltThemePreview(std::span<const std::uint8_t> data) {
    if (data.size() > maximumByteCount) throw Failure(Failure::Case::tooLarge);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // Valid UTF-8 decodes to itself; anything replaced was not.
    if (decodeUtf8Replacing(data.data(), data.size()) != text ||
        text.find('\0') != std::string_view::npos) {
        throw Failure(Failure::Case::invalidUTF8);
    }
    int lineNumber = 0;
    // The last line needs no newline: a missing one makes end the text size, and start then passes
    // the size and stops the loop. With "a\nb", start goes 0, 2, 4. Skipped lines still advance
    // lineNumber.
    for (std::size_t start = 0; start <= text.size(); ++lineNumber) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(text.substr(start, end - start));
        if (!line.empty() && line.front() != '#') parseLine(line, lineNumber + 1);
        start = end + 1;
    }
}

// Keeps the first diagnostics up to the limit and only counts the rest: 70 problems give 64
// entries and an omitted count of 6.
void TesseltThemePreview::record(int line, Diagnostic::Reason reason) {
    if (diagnostics.size() < maximumDiagnosticCount) {
        diagnostics.push_back({line, reason});
    } else {
        ++omittedDiagnosticCount;
    }
}

void TesseltThemePreview::parseLine(std::string_view line, int lineNumber) {
    // Only the first equals sign splits the line, so "palette = 5=#ff0000" leaves "5=#ff0000" as
    // the value for parsePalette.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return record(lineNumber, Diagnostic::Reason::malformedAssignment);
    const std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (key.empty()) return record(lineNumber, Diagnostic::Reason::malformedAssignment);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);

    if (key == "config-file" || key == "theme" || key == "background-image" ||
        key == "custom-shader") {
        return record(lineNumber, Diagnostic::Reason::externalReference);
    }
    if (key == "palette") return parsePalette(value, lineNumber);
    // A later line for the same key replaces the earlier one even when its value is unusable: the
    // field is then emptied, not left at the earlier colour.
    std::optional<RGB>* field = key == "foreground"     ? &foreground
                                : key == "background"   ? &background
                                : key == "cursor-color" ? &cursor
                                                        : nullptr;
    if (field == nullptr) return record(lineNumber, Diagnostic::Reason::unsupportedDirective);
    *field = parseColor(value);
    if (!*field) {
        record(lineNumber, value.empty() ? Diagnostic::Reason::sourceDefaultReset
                                         : Diagnostic::Reason::unsupportedColor);
    }
}

void TesseltThemePreview::parsePalette(std::string_view value, int lineNumber) {
    // An empty value drops the entries gathered so far; palette lines further down can add new
    // ones.
    if (value.empty()) {
        palette.clear();
        return record(lineNumber, Diagnostic::Reason::sourceDefaultReset);
    }
    const auto equals = value.find('=');
    if (equals == std::string_view::npos)
        return record(lineNumber, Diagnostic::Reason::malformedAssignment);
    const std::optional<std::uint8_t> index = parsePaletteIndex(value.substr(0, equals));
    if (!index) return record(lineNumber, Diagnostic::Reason::invalidPaletteIndex);
    if (const std::optional<RGB> color = parseColor(trim(value.substr(equals + 1)))) {
        palette[*index] = *color;
    } else {
        // A bad colour also removes an entry that an earlier line gave this index, as the last
        // line for an index decides.
        palette.erase(*index);
        record(lineNumber, Diagnostic::Reason::unsupportedColor);
    }
}

// Reads a decimal index, or another radix by lowercase prefix: "0x1f" is 31, "0o17" is 15, "0b101"
// is 5, while "010" is plain 10.
std::optional<std::uint8_t> TesseltThemePreview::parsePaletteIndex(std::string_view text) {
    text = trim(text);
    int radix = 10;
    if (text.starts_with("0x")) {
        radix = 16;
    } else if (text.starts_with("0o")) {
        radix = 8;
    } else if (text.starts_with("0b")) {
        radix = 2;
    }
    if (radix != 10) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (!isHex(c)) return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    // The whole text must be consumed, which rejects "1f" without a prefix: it passes the hex
    // check but decimal parsing stops at the f. Overflow arrives as an error, and values above 255
    // do not fit the index type.
    if (error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<RGB> TesseltThemePreview::parseColor(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    for (const char c : text) {
        if (!isHex(c)) return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + 6, value, 16);
    // Each cast keeps the low eight bits, so "#1e90ff" becomes red 0x1e, green 0x90 and blue 0xff.
    return RGB{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

}  // namespace TermEngine
