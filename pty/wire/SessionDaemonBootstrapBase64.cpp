/*
 * Turns bytes into padded Base64 text and back, three bytes to four characters by way of a 24-bit
 * group. Encoding indexes the alphabet, and decoding uses a reverse table built from that same
 * alphabet at compile time, so the two directions agree. Bad text is reported as an empty
 * optional, not as an exception.
 */
#include "pty/wire/SessionDaemonBootstrapBase64.h"

#include <array>

namespace TermPTY::SessionDaemonBootstrap {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// There is an entry for each of the 256 byte values, so any character can serve as an index once
// cast to unsigned char; -1 marks those outside the alphabet, "=" included.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t index = 0; index < alphabet.size(); ++index) {
        table[static_cast<unsigned char>(alphabet[index])] = static_cast<std::int8_t>(index);
    }
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[index]} << 16) |
                                    (std::uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            text.push_back(alphabet[(group >> shift) & 0x3F]);
        }
    }
    const std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        // The missing low bytes stay zero. For the two bytes 4D 61 the group is 4D6100, whose
        // digits 19, 22 and 4 give "TWE=".
        std::uint32_t group = std::uint32_t{bytes[index]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[index + 1]} << 8;
        }
        text.push_back(alphabet[(group >> 18) & 0x3F]);
        text.push_back(alphabet[(group >> 12) & 0x3F]);
        text.push_back(rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // The size is a multiple of 4 here, so a text that is not empty has a second-last character.
    // Empty text decodes to no bytes, which is a success.
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t index = 0; index < text.size(); index += 4) {
        const bool last = index + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::int8_t value = 0;
            // Padding places add six zero bits. An "=" anywhere else goes through the table and is
            // refused, as in "TW==TWE=", where only the last group may be padded.
            if (offset < digits) {
                value = decodeTable[static_cast<unsigned char>(text[index + offset])];
                if (value < 0) {
                    return std::nullopt;
                }
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (digits > 2) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (digits > 3) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return bytes;
}

}  // namespace TermPTY::SessionDaemonBootstrap
