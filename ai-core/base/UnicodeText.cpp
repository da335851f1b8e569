/*
 * Decodes, measures and edits UTF-8 around one decoder, decodeScalar, which turns a bad sequence
 * into U+FFFD and still moves the index forward, so loops over it end. Trimming, scalar counts,
 * validation and JSON escaping walk the text with it, while grapheme segmentation, non-ASCII
 * lower-casing and NFC go through ICU. Where ICU cannot supply its iterator or normalizer,
 * grapheme functions fall back to scalars and composition returns the text as given.
 */
#include "ai-core/base/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace VarekAICore {

// The index must be below text.size(). The lead byte gives the length, each continuation byte adds
// six bits, and the range is checked last: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t decodeScalar(std::string_view text, std::size_t& index) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    // Length 0 marks bytes that cannot lead: continuation bytes 0x80 to 0xBF, and 0xC0 and 0xC1,
    // which could only begin overlong forms.
    int length = lead >= 0xF0 && lead <= 0xF4  ? 4
                 : lead >= 0xE0                ? 3
                 : lead >= 0xC2 && lead < 0xE0 ? 2
                                               : 0;
    // These leads fell into the three-byte case above, but no valid sequence starts with them.
    if (lead >= 0xF5) length = 0;
    // A sequence cut off by the end of the text gives up only its lead byte, so each continuation
    // byte left over is reported as a bad sequence of its own.
    if (length == 0 || index + length > text.size()) {
        ++index;
        return 0xFFFD;
    }
    char32_t scalar = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(index + i);
        if ((next & 0xC0) != 0x80) {
            // Consumes only the bytes before the mismatch, so the byte that broke the sequence is
            // decoded next: E2 41 42 gives U+FFFD, "A", "B".
            index += i;
            return 0xFFFD;
        }
        scalar = (scalar << 6) | (next & 0x3F);
    }
    // Two-byte forms need no test because their leads start at 0xC2. E0 80 AF decodes to 0x2F,
    // below 0x800, and so is refused instead of passing as "/".
    bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
    if (overlong || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        index += length;
        return 0xFFFD;
    }
    index += length;
    return scalar;
}

bool isValidUTF8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        if (static_cast<unsigned char>(text[index]) < 0x80) {
            ++index;
            continue;
        }
        std::size_t start = index;
        // A decoded U+FFFD is genuine only when it was written as its own three bytes.
        if (decodeScalar(text, index) == 0xFFFD &&
            text.substr(start, index - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

// The value is not checked, so callers must not pass surrogates or anything above 0x10FFFF. 0xE9
// takes the two-byte branch and gives C3 A9.
void appendScalar(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

bool isWhitespaceScalar(char32_t scalar) {
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE);
}

bool startsWithWhitespace(std::string_view text) {
    std::size_t index = 0;
    return !text.empty() && isWhitespaceScalar(decodeScalar(text, index));
}

namespace {

bool isWhitespace(char32_t scalar) {
    return isWhitespaceScalar(scalar);
}

// One break iterator per thread: making one costs far more than walking a text.
icu::BreakIterator* characterBreakIterator() {
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!isWhitespace(decodeScalar(text, next))) break;
        start = next;
    }
    // end moves behind each scalar that is not white space, so it finishes after the last one and
    // inner white space stays. "  a b " gives start 2 and end 5; a text of white space alone
    // leaves both equal, and the view is empty. The result points into the caller's bytes.
    std::size_t end = start;
    std::size_t index = start;
    while (index < text.size()) {
        char32_t scalar = decodeScalar(text, index);
        if (!isWhitespace(scalar)) end = index;
    }
    return text.substr(start, end - start);
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    forEachScalar(text, [&](char32_t) { ++count; });
    return count;
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    icu::BreakIterator* iterator = characterBreakIterator();
    if (!iterator) return scalarCount(text);
    icu::UnicodeString unicode = toUnicode(text);
    iterator->setText(unicode);
    std::size_t count = 0;
    // The iterator starts at boundary 0, so each boundary next() returns closes one cluster: "e"
    // followed by U+0301 counts once.
    for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
        ++count;
    return count;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries;
    if (text.empty()) {
        boundaries.push_back(0);
        return boundaries;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator* iterator = characterBreakIterator();
    // The iterator reads the UTF-8 bytes in place, so its offsets are byte offsets.
    UText* utext =
        iterator ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status)
                 : nullptr;
    // utext_openUTF8 may fail with or without an object, so both are tested, and an object that
    // exists is still closed below.
    if (!utext || U_FAILURE(status)) {
        // Without segmentation every scalar counts as a character.
        std::size_t index = 0;
        while (index < text.size()) {
            boundaries.push_back(index);
            decodeScalar(text, index);
        }
        boundaries.push_back(text.size());
        if (utext) utext_close(utext);
        return boundaries;
    }
    iterator->setText(utext, status);
    for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
        boundaries.push_back(static_cast<std::size_t>(at));
    // Leave no pointer into the caller's bytes behind in the per-thread iterator.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    // Callers rely on the last entry being the text's length, so it is added if the iterator
    // stopped short. "ab" gives 0, 1, 2.
    if (boundaries.empty() || boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

std::string lowercased(std::string_view text) {
    // ASCII lowers the same in the root locale, without the round trip through UTF-16.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    std::string out;
    // Full mapping can change the length, which rules out editing in place: U+0130 becomes "i"
    // plus U+0307, two bytes turning into three.
    toUnicode(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string canonicalComposition(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString unicode = toUnicode(text);
    if (U_FAILURE(status)) return std::string(text);
    // "e" plus U+0301 comes back as the single scalar U+00E9.
    icu::UnicodeString normal = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

void appendJSONString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t start = index;
        char32_t scalar = decodeScalar(text, index);
        // continue resumes the while loop, whereas break leaves only the switch, so a character
        // with a short escape never reaches the copying below.
        switch (scalar) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // Control characters without a short escape get two hex digits: 0x1F gives high digit 1
        // and low digit f.
        if (scalar < 0x20) {
            out += "\\u00";
            out += hex[scalar >> 4];
            out += hex[scalar & 0xF];
        } else if (scalar == 0xFFFD &&
                   !(index - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) {
            // One replacement stands for the whole bad sequence, which keeps the output valid
            // UTF-8. The length alone cannot tell the cases apart, since the encoded surrogate ED
            // A0 80 also takes three bytes; hence the comparison with the genuine encoding.
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(start, index - start));
        }
    }
    out += '"';
}

}  // namespace VarekAICore
