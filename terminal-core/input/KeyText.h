// Reading the UTF-8 text of a key event without ever trusting it to be valid.
#pragma once

#include <optional>
#include <string_view>

namespace zaririrovi {

// The one codepoint the text consists of, when it is valid UTF-8 of exactly one codepoint.
std::optional<char32_t> keyTextSingleCodepoint(std::string_view text);

// Calls visit(codepoint) for every codepoint; false (visiting nothing) when the text is not
// valid UTF-8.
template <typename Visit>
bool forEachKeyTextCodepoint(std::string_view text, Visit visit);

// Decodes the codepoint at text[pos], advancing pos; nothing on malformed input (overlong
// forms, surrogates, values above U+10FFFF, truncated sequences).
std::optional<char32_t> decodeKeyTextCodepoint(std::string_view text, size_t& pos);

// Whether a key text codepoint is a control character (C0 or DEL).
constexpr bool isKeyControlCodepoint(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// Writes c as UTF-8 into out (room for 4 bytes); returns the byte count, 0 for a codepoint that
// UTF-8 cannot carry (a surrogate or above U+10FFFF).
size_t encodeKeyUtf8(char32_t c, char* out);

template <typename Visit>
bool forEachKeyTextCodepoint(std::string_view text, Visit visit) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (!decodeKeyTextCodepoint(text, pos)) return false;
    }
    pos = 0;
    while (pos < text.size()) visit(*decodeKeyTextCodepoint(text, pos));
    return true;
}

}  // namespace zaririrovi
