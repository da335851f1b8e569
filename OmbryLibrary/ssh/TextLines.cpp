// Line breaks and trimming by Unicode scalar, invalid sequences counting as text.
#include "OmbryLibrary/ssh/TextLines.h"

#include <unicode/uchar.h>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

bool isLineBreak(char32_t scalar) {
    // The range 0x0A to 0x0D covers LF, VT, FF and CR; the others are NEL, LS and PS.
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool isHorizontalSpace(char32_t scalar) {
    return u_isblank(static_cast<UChar32>(scalar));
}

bool isWhiteSpace(char32_t scalar) {
    return u_isUWhiteSpace(static_cast<UChar32>(scalar)) || isLineBreak(scalar);
}

template <typename Predicate>
std::string_view trimming(std::string_view text, Predicate&& drops) {
    // Starting at text.size() marks that no scalar has been kept yet; start is then set once,
    // while end follows each kept scalar. For " a b " start becomes 1 and end 4, giving "a b" with
    // its inner space.
    std::size_t start = text.size();
    std::size_t end = 0;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t before = index;
        if (drops(VarekAICore::decodeScalar(text, index))) continue;
        if (start == text.size()) start = before;
        end = index;
    }
    // If everything was dropped, start is still the size and end is 0, so the result is empty.
    return start < end ? text.substr(start, end - start) : std::string_view{};
}

}  // namespace

std::vector<std::string_view> nonEmptyTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t before = index;
        // decodeScalar moves index past the scalar, so before marks the end of the line and index
        // the start of the next one.
        if (!isLineBreak(VarekAICore::decodeScalar(text, index))) continue;
        if (before > start) lines.push_back(text.substr(start, before - start));
        start = index;  // CR LF: the LF then ends an empty line, which is dropped
    }
    // Adds a last line that has no line break after it.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string_view trimmingHorizontalSpace(std::string_view text) {
    return trimming(text, isHorizontalSpace);
}

std::string_view trimmingWhiteSpace(std::string_view text) {
    return trimming(text, isWhiteSpace);
}

}  // namespace OmbryLibrary
