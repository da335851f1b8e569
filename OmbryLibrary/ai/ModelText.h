// Character measures and scalar filters for the text that goes to and comes from a model.
// Characters are extended grapheme clusters (ICU); plain ASCII is measured without ICU, where
// only a carriage return followed by a line feed joins two bytes into one character. Invalid
// UTF-8 counts one character per bad byte sequence, as the Unicode measures of the AI layer do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary::ModelText {

std::size_t characterCount(std::string_view text);
// The byte offsets where the characters begin, followed by the text's length (so character i
// spans [starts[i], starts[i + 1])).
std::vector<std::size_t> characterBoundaries(std::string_view text);
// The first count characters (all of the text when it has fewer).
std::string_view firstCharacters(std::string_view text, std::size_t count);
// The last count characters (all of the text when it has fewer).
std::string_view lastCharacters(std::string_view text, std::size_t count);
// The text after its first count characters (empty when it has no more).
std::string_view droppingCharacters(std::string_view text, std::size_t count);

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separator.
bool isLineBreak(char32_t scalar);
bool containsLineBreak(std::string_view text);

// Whether any scalar is a C0 control (the tab included), DEL or a C1 control (U+0080 to
// U+009F): text that reaches the shell's line editor must hold none.
bool containsControlScalar(std::string_view text);

// The text without the scalars for which drop is true; invalid sequences become U+FFFD, so the
// result is always valid UTF-8.
template <typename Drop>
std::string removingScalars(std::string_view text, Drop&& drop);

// UTF-16 code units of the text (invalid sequences count as U+FFFD).
std::size_t utf16Length(std::string_view text);

// The pieces with the separator between them.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

bool isASCII(std::string_view text);
char32_t decodeScalar(std::string_view text, std::size_t& index);
void appendScalar(std::string& out, char32_t scalar);

template <typename Drop>
std::string removingScalars(std::string_view text, Drop&& drop) {
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            ++index;
            if (!drop(static_cast<char32_t>(byte))) out.push_back(static_cast<char>(byte));
            continue;
        }
        const char32_t scalar = decodeScalar(text, index);
        if (!drop(scalar)) appendScalar(out, scalar);
    }
    return out;
}

}  // namespace OmbryLibrary::ModelText
