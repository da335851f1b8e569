/*
 * Converts a document body between its encoded bytes and UTF-8 text, with a branch for each
 * encoding. Decoding checks UTF-8 as it stands and builds the other encodings up scalar by scalar;
 * encoding validates the text first and then walks its scalars the other way. No state is kept
 * between calls, so a caller can decode a body, encode the result and compare the two. The UTF-8
 * variant with a mark is treated exactly like plain UTF-8, because the mark itself is left to the
 * caller.
 */
#include "OmbryLibrary/files/DocumentTextCodec.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::DocumentTextCodec {

namespace {

using Encoding = EditorDocument::Encoding;

std::optional<std::string> decodeUTF16(std::string_view body, bool littleEndian) {
    // Units are two bytes wide, so an odd length means a cut-off unit; it also keeps unitAt inside
    // the body.
    if (body.size() % 2 != 0) return std::nullopt;
    auto unitAt = [&](std::size_t index) {
        auto a = static_cast<unsigned char>(body[index]);
        auto b = static_cast<unsigned char>(body[index + 1]);
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        return static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b));
    };
    std::string text;
    text.reserve(body.size());
    for (std::size_t index = 0; index < body.size(); index += 2) {
        char32_t unit = unitAt(index);
        // The low half of a valid pair is skipped below, so one met here has no high half before
        // it.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (index + 3 >= body.size()) return std::nullopt;
            char32_t low = unitAt(index + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            index += 2;
        }
        VarekAICore::appendScalar(text, unit);
    }
    return text;
}

void appendUnit(std::string& out, char16_t unit, bool littleEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out.push_back(littleEndian ? low : high);
    out.push_back(littleEndian ? high : low);
}

std::optional<std::string> encodeUTF16(std::string_view text, bool littleEndian) {
    std::string body;
    body.reserve(text.size() * 2);
    std::size_t index = 0;
    while (index < text.size()) {
        // decodeScalar moves index past the scalar it returns, which is what ends this loop.
        const char32_t scalar = VarekAICore::decodeScalar(text, index);
        if (scalar < 0x10000) {
            appendUnit(body, static_cast<char16_t>(scalar), littleEndian);
        } else {
            // The reverse of decodeUTF16: U+1F600 leaves 0xF600, whose top bits 0x3D and low ten
            // bits 0x200 give D83D DE00.
            const char32_t offset = scalar - 0x10000;
            appendUnit(body, static_cast<char16_t>(0xD800 + (offset >> 10)), littleEndian);
            appendUnit(body, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)), littleEndian);
        }
    }
    return body;
}

}  // namespace

std::optional<std::string> decode(std::string_view body, Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8:
        case Encoding::utf8BOM:
            if (!VarekAICore::isValidUTF8(body)) return std::nullopt;
            return std::string(body);
        case Encoding::utf16LE: return decodeUTF16(body, true);
        case Encoding::utf16BE: return decodeUTF16(body, false);
        case Encoding::latin1: {
            std::string text;
            // Where char is signed, byte E9 would be negative; the cast makes it U+00E9.
            for (char byte : body) VarekAICore::appendScalar(text, static_cast<unsigned char>(byte));
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> encode(std::string_view text, Encoding encoding) {
    if (!VarekAICore::isValidUTF8(text)) return std::nullopt;
    switch (encoding) {
        case Encoding::utf8:
        case Encoding::utf8BOM: return std::string(text);
        case Encoding::utf16LE: return encodeUTF16(text, true);
        case Encoding::utf16BE: return encodeUTF16(text, false);
        case Encoding::latin1: {
            std::string body;
            std::size_t index = 0;
            while (index < text.size()) {
                const char32_t scalar = VarekAICore::decodeScalar(text, index);
                // Latin-1 bytes equal the scalar values up to 0xFF, so U+20AC, for example, fails
                // the whole text.
                if (scalar > 0xFF) return std::nullopt;
                body.push_back(static_cast<char>(scalar));
            }
            return body;
        }
    }
    return std::nullopt;
}

}  // namespace OmbryLibrary::DocumentTextCodec
