/*
 * Trims, scans and rewrites UTF-8 text by more than one notion of white space. The gap search and
 * the collapsing walk bytes through whiteSpaceAt, which rests on isPatternWhiteSpace, while the
 * line-end trimming walks graphemes and asks isWhiteSpaceCharacter, which accepts more. No state
 * is kept between calls. The view that trimmed returns points into its argument, which must
 * outlive it.
 */
#include "OmbryLibrary/ai/ManText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "OmbryLibrary/safety/LineCharacters.h"

namespace OmbryLibrary::ManText {
namespace {

// The length in bytes of the white-space character at offset, or 0 when there is none.
std::size_t whiteSpaceAt(std::string_view text, std::size_t offset) {
    // The offset must lie inside the text; both callers check this before each call.
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) return isPatternWhiteSpace(byte) ? 1 : 0;
    auto next = static_cast<std::int32_t>(offset);
    UChar32 scalar = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), next,
            static_cast<std::int32_t>(text.size()), scalar);
    // U8_NEXT yields a negative scalar for malformed bytes, also when it starts in the middle of a
    // character. That counts as no white space, which lets the callers advance one byte at a time.
    if (scalar < 0 || !isPatternWhiteSpace(static_cast<char32_t>(scalar))) return 0;
    // U+2003 takes three bytes, so it gives 3.
    return static_cast<std::size_t>(next) - offset;
}

}  // namespace

bool isPatternWhiteSpace(char32_t scalar) {
    switch (scalar) {
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ':
            return true;
        default:
            break;
    }
    // Vertical tab ends here as no white space. Beyond ASCII the general category decides: U+00A0
    // is a space separator and counts, U+0085 is a control and does not.
    if (scalar < 0x80) return false;
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Some other character exists at this point, so the backward search succeeds. For "  ab "
    // first is 2, the last match is 3, and the length is 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// In "a b  c" the run at 1 has one character and is passed over; the run at 3 has two and gives
// (3, 5), the end being exclusive. Characters are counted, not bytes, so a lone U+2003 is no gap.
std::optional<std::pair<std::size_t, std::size_t>> firstGap(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t runStart = offset;
        std::size_t characters = 0;
        while (offset < text.size()) {
            const auto length = whiteSpaceAt(text, offset);
            if (length == 0) break;
            offset += length;
            ++characters;
        }
        if (characters >= 2) return std::make_pair(runStart, offset);
        if (characters == 0) ++offset;  // inside a character: its later bytes are never white space
    }
    return std::nullopt;
}

std::string collapsingWhiteSpace(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto length = whiteSpaceAt(text, offset);
        if (length == 0) {
            // Bytes of other characters are copied one by one and stay in order, so multi-byte
            // sequences survive whole. Runs at the ends are kept as one space: " a \n b" becomes "
            // a b".
            collapsed += text[offset++];
            continue;
        }
        collapsed += ' ';
        offset += length;
        while (offset < text.size()) {
            const auto more = whiteSpaceAt(text, offset);
            if (more == 0) break;
            offset += more;
        }
    }
    return collapsed;
}

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    std::int32_t offset = 0;
    UChar32 scalar = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), offset,
            static_cast<std::int32_t>(character.size()), scalar);
    return scalar < 0 ? 0xFFFD : static_cast<char32_t>(scalar);
}

bool isWhiteSpaceCharacter(std::string_view character) {
    const char32_t scalar = firstScalar(character);
    // The range from tab to carriage return takes in vertical tab, unlike isPatternWhiteSpace. A
    // carriage return and line feed in one grapheme are judged by the carriage return.
    if (scalar < 0x80) return scalar == ' ' || (scalar >= '\t' && scalar <= '\r');
    return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

std::string trimmingWhiteSpaceAndLineEnds(std::string_view text) {
    const LineCharacters characters(text);
    std::size_t first = 0, end = characters.size();
    while (first < end && isWhiteSpaceCharacter(characters.slice(first, first + 1))) ++first;
    while (end > first && isWhiteSpaceCharacter(characters.slice(end - 1, end))) --end;
    return std::string(characters.slice(first, end));
}

std::string lowercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale keeps Turkish rules from turning "I" into a dotless i. Byte lengths can
    // change: U+0130 grows from two bytes to three, so offsets into the input do not fit the
    // result.
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

}  // namespace OmbryLibrary::ManText
