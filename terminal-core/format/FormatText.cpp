// Decimal numbers, SGR strings and link-scheme checks of the formatter.
#include "format/FormatText.h"

#include <charconv>
#include <cstring>

namespace zaririrovi {
namespace {

// Builds short pieces of formatter output in buffers the caller supplies, and decides which link
// schemes may be exported. The append helpers write at out and return the new end, so calls chain;
// none of them checks for room or adds a terminating zero. sgrString() strings them together in a
// set order: reset, flags, underline, then the colours through appendColor().
char* appendBytes(char* out, std::string_view bytes) noexcept {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// ESC [ prefix ; 2 ; r ; g ; b m or ESC [ prefix ; 5 ; n m.
char* appendColor(char* out, std::string_view prefix, StyleColor color) noexcept {
    out = appendBytes(out, "\x1b[");
    out = appendBytes(out, prefix);
    if (color.kind() == ColorKind::rgb) {
        out = appendBytes(out, ";2;");
        out = appendDecimal(out, color.red());
        *out++ = ';';
        out = appendDecimal(out, color.green());
        *out++ = ';';
        out = appendDecimal(out, color.blue());
    } else {
        out = appendBytes(out, ";5;");
        out = appendDecimal(out, color.palette_index());
    }
    *out++ = 'm';
    return out;
}

}  // namespace

char* appendDecimal(char* out, uint32_t value) noexcept {
    // Ten bytes hold the largest value, 4294967295, so the conversion cannot run out of room if
    // the caller leaves that much.
    return std::to_chars(out, out + 10, value).ptr;
}

// With three-digit colour channels the worst case is 100 bytes: 4 for the reset, 33 for the flags,
// 6 for the underline and 19 for each of three colours.
size_t sgrString(const Style& style, char* out) noexcept {
    char* end = appendBytes(out, "\x1b[0m");
    struct FlagSequence {
        Style::Flag flag;
        std::string_view bytes;
    };
    static constexpr FlagSequence flags[] = {
        {Style::bold, "\x1b[1m"},    {Style::faint, "\x1b[2m"},
        {Style::italic, "\x1b[3m"},  {Style::blink, "\x1b[5m"},
        {Style::inverse, "\x1b[7m"}, {Style::invisible, "\x1b[8m"},
        {Style::strikethrough, "\x1b[9m"}, {Style::overline, "\x1b[53m"},
    };
    for (const FlagSequence& f : flags) {
        if (style.has(f.flag)) end = appendBytes(end, f.bytes);
    }
    static constexpr std::string_view underlines[] = {"", "\x1b[4m", "\x1b[4:2m", "\x1b[4:3m",
                                                      "\x1b[4:4m", "\x1b[4:5m"};
    const auto underline = static_cast<size_t>(style.underline());
    // A kind beyond the table is skipped instead of read out of bounds; kind 0 appends an empty
    // string.
    if (underline < std::size(underlines)) end = appendBytes(end, underlines[underline]);
    if (style.fg_color().kind() != ColorKind::none) end = appendColor(end, "38", style.fg_color());
    if (style.bg_color().kind() != ColorKind::none) end = appendColor(end, "48", style.bg_color());
    if (style.underline_color().kind() != ColorKind::none) {
        end = appendColor(end, "58", style.underline_color());
    }
    return static_cast<size_t>(end - out);
}

bool isExportableLinkScheme(std::string_view uri) noexcept {
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = uri.substr(0, colon);
    static constexpr std::string_view allowed[] = {"http", "https", "ftp", "file", "mailto"};
    for (std::string_view name : allowed) {
        if (name.size() != scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            // Setting bit 0x20 lowers ASCII capitals, so "HTTPS" matches "https"; no byte other
            // than a letter turns into a letter this way.
            same = (scheme[i] | 0x20) == name[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace zaririrovi
