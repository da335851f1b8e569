/*
 * Writes a setting's value as TOML and reads a one-line TOML string back. tomlText picks the form
 * by kind; only free text goes through full escaping. readTOMLString undoes that escaping and also
 * takes single-quoted literal strings, returning nothing for malformed input. The two must agree,
 * since an edit of the settings file is accepted only if the written value reads back equal.
 */
#include "OmbryLibrary/config/ConfigurationValue.h"

#include <charconv>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

namespace {

std::string numberText(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // A whole number gets a fraction, 13 becoming 13.0, because TOML would otherwise read it as an
    // integer. The letters in the search leave inf and nan as they are.
    if (text.find_first_of(".ein") == std::string::npos) text += ".0";
    return text;
}

// A TOML basic string: quotes and backslashes escaped, control characters by their short escape
// or as \uXXXX (TOML allows none of them raw in a basic string).
std::string basicString(std::string_view value) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char byte : value) {
        const auto code = static_cast<unsigned char>(byte);
        switch (byte) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\f':
                text += "\\f";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                if (code < 0x20 || code == 0x7F) {
                    text += "\\u00";
                    text += hexDigits[code >> 4];
                    text += hexDigits[code & 0xF];
                } else {
                    // Bytes from 0x80 up are copied unchanged, which keeps multi-byte UTF-8
                    // characters whole.
                    text += byte;
                }
        }
    }
    return text + "\"";
}

// The scalar of the hexadecimal escape at body[index..index+digits), advancing index.
std::optional<char32_t> hexScalar(std::string_view body, std::size_t& index, std::size_t digits) {
    // index is at most the size of the body, so the unsigned subtraction cannot wrap.
    if (body.size() - index < digits) return std::nullopt;
    std::uint32_t scalar = 0;
    const auto* first = body.data() + index;
    const auto result = std::from_chars(first, first + digits, scalar, 16);
    // from_chars stops at the first character that is not a hexadecimal digit, so 00G1 ends after
    // two and is refused.
    if (result.ptr != first + digits) return std::nullopt;
    // Surrogates and numbers above 0x10FFFF are not Unicode scalar values and have no valid UTF-8
    // form.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return std::nullopt;
    index += digits;
    return static_cast<char32_t>(scalar);
}

bool isRawControl(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    // A tab may stand raw in a TOML string; the other control characters may not.
    return (code < 0x20 && byte != '\t') || code == 0x7F;
}

}  // namespace

std::string ConfigurationValue::tomlText() const {
    switch (kind()) {
        case Kind::boolean:
            return std::get<bool>(payload) ? "true" : "false";
        case Kind::number:
            return numberText(std::get<double>(payload));
        case Kind::integer:
            return std::to_string(std::get<std::int64_t>(payload));
        case Kind::choice:
            // The words that choices() lists are plain letters, so quoting them needs no escapes.
            return "\"" + std::get<std::string>(payload) + "\"";
        case Kind::text:
            return basicString(std::get<Text>(payload).value);
    }
    return {};
}

std::optional<std::string> ConfigurationValue::readTOMLString(std::string_view literal) {
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (literal.size() < 2 || literal.front() != literal.back()) return std::nullopt;
    const char quote = literal.front();
    if (quote != '"' && quote != '\'') return std::nullopt;
    const auto body = literal.substr(1, literal.size() - 2);
    if (!VarekAICore::isValidUTF8(body)) return std::nullopt;
    std::string value;
    for (std::size_t index = 0; index < body.size();) {
        const char byte = body[index++];
        // An unescaped quote inside the body ends the reading with nothing, which also turns away
        // multi-line strings: in """a""" the body starts with a quote. An escaped quote is
        // consumed below together with its backslash and does not come here.
        if (byte == quote || isRawControl(byte)) return std::nullopt;
        // In single quotes a backslash is an ordinary character, so 'a\n' keeps both the backslash
        // and the n.
        if (quote == '\'' || byte != '\\') {
            value += byte;
            continue;
        }
        // The body ends in a backslash that would escape the closing quote, so the string is not
        // finished.
        if (index == body.size()) return std::nullopt;
        const char escape = body[index++];
        std::optional<char32_t> scalar;
        switch (escape) {
            case 'b':
                value += '\b';
                break;
            case 't':
                value += '\t';
                break;
            case 'n':
                value += '\n';
                break;
            case 'f':
                value += '\f';
                break;
            case 'r':
                value += '\r';
                break;
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case 'u':
            case 'U':
                scalar = hexScalar(body, index, escape == 'u' ? 4 : 8);
                if (!scalar) return std::nullopt;
                VarekAICore::appendScalar(value, *scalar);
                break;
            default:
                return std::nullopt;
        }
    }
    return value;
}

}  // namespace OmbryLibrary
