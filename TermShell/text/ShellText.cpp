/*
 * Checks and decodes text one byte at a time, with no state kept between calls.
 * holdsForbiddenControl and isCharacterBoundary presuppose well-formed UTF-8, so isValidUTF8 has
 * to accept the text before their answers mean anything. percentDecoded can produce arbitrary
 * bytes, NUL and broken sequences included, so its result needs those checks after decoding, not
 * before.
 */
#include "TermShell/text/ShellText.h"

#include <algorithm>
#include <cstdint>

namespace TermShell::ShellText {

bool isReportingID(std::string_view text) {
    if (text.size() != reportingIDLength) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool isValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // i is below n here, so the subtraction cannot wrap, and passing this test keeps the reads
        // of bytes[i + 1] and beyond inside the view.
        if (n - i < length) return false;
        const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

bool holdsForbiddenControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) return true;
        // U+0080-U+009F are encoded as C2 80 .. C2 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            // Bytes 80 to 9F count as controls only after C2; elsewhere they continue ordinary
            // characters, as in C3 80 for U+00C0.
            const auto next = static_cast<std::uint8_t>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

bool isCharacterBoundary(std::string_view text, std::size_t offset) {
    if (offset > text.size()) return false;
    if (offset == text.size()) return true;
    const auto byte = static_cast<std::uint8_t>(text[offset]);
    // Bytes 80 to BF continue a character, so an offset that lands on one is inside it.
    return byte < 0x80 || byte > 0xBF;
}

int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit));
    for (std::size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (byte == '%') {
            if (text.size() - i < 3) return std::nullopt;
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            byte = static_cast<char>(high * 16 + low);
            // With the loop's own step this passes the whole escape, so decoded bytes are not
            // scanned again: "%2541" becomes "%41", not "A".
            i += 2;
        }
        // The limit counts decoded bytes and may be reached exactly: "%41%42" with limit 2 gives
        // "AB", with limit 1 nothing.
        if (out.size() == limit) return std::nullopt;
        out.push_back(byte);
    }
    return out;
}

}  // namespace TermShell::ShellText
