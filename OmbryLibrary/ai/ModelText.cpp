/*
 * Counts and slices text by grapheme and scans it by scalar. The slices rest on
 * characterBoundaries, which gives n + 1 offsets for n characters. ASCII takes a short path over
 * the bytes that has to agree with graphemeBoundaries, which handles the rest. The slices are
 * views, so the caller's text must outlive them.
 */
#include "OmbryLibrary/ai/ModelText.h"

#include <algorithm>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::ModelText {

namespace {

// Starts from the byte count and takes one off for each pair: "a\r\nb" has 4 bytes and 3
// characters.
std::size_t asciiCharacterCount(std::string_view text) {
    std::size_t count = text.size();
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2))
        --count;
    return count;
}

}  // namespace

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    if (!isASCII(text)) return VarekAICore::graphemeBoundaries(text);
    std::vector<std::size_t> result;
    result.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The line feed of a pair starts no character, so "a\r\nb" gives 0, 1, 3, 4. Empty text
        // gives the single offset 0.
        if (i > 0 && text[i] == '\n' && text[i - 1] == '\r') continue;
        result.push_back(i);
    }
    result.push_back(text.size());
    return result;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

bool isASCII(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t characterCount(std::string_view text) {
    if (isASCII(text)) return asciiCharacterCount(text);
    return VarekAICore::graphemeBoundaries(text).size() - 1;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    if (count >= text.size()) return text;  // no text has more characters than bytes
    const auto starts = characterBoundaries(text);
    // The last offset is the text's end, so this holds when count reaches the number of
    // characters.
    if (count + 1 >= starts.size()) return text;
    return text.substr(0, starts[count]);
}

std::string_view lastCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(text.size());
    if (count >= text.size()) return text;
    const auto starts = characterBoundaries(text);
    const std::size_t characters = starts.size() - 1;
    if (count >= characters) return text;
    // The last 2 of the 3 characters in "a\r\nb" start at starts[1], which gives "\r\nb".
    return text.substr(starts[characters - count]);
}

std::string_view droppingCharacters(std::string_view text, std::size_t count) {
    // The prefix is never longer than the text, so substr cannot throw.
    return text.substr(firstCharacters(text, count).size());
}

bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool containsLineBreak(std::string_view text) {
    std::size_t index = 0;
    // decodeScalar moves index forward, which is what ends the loop.
    while (index < text.size())
        if (isLineBreak(decodeScalar(text, index))) return true;
    return false;
}

bool containsControlScalar(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const char32_t scalar = decodeScalar(text, index);
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return true;
    }
    return false;
}

std::size_t utf16Length(std::string_view text) {
    // Scalars above U+FFFF need a surrogate pair: "a" and U+1F600 make 3 units.
    std::size_t units = 0;
    std::size_t index = 0;
    while (index < text.size()) units += decodeScalar(text, index) > 0xFFFF ? 2 : 1;
    return units;
}

char32_t decodeScalar(std::string_view text, std::size_t& index) {
    return VarekAICore::decodeScalar(text, index);
}

void appendScalar(std::string& out, char32_t scalar) {
    VarekAICore::appendScalar(out, scalar);
}

}  // namespace OmbryLibrary::ModelText
