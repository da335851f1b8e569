// URLs written as text in a row: the shared pattern, trimming of trailing punctuation, and the
// columns of a match.
#include "TermEngine/links/LinkDetector.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

#include "TermEngine/links/Utf16Text.h"

namespace TermEngine::LinkDetector {
namespace {

const icu::RegexPattern& linkPattern() {
    // The matcher made from this pattern refers to it, so it must outlive every search; the static
    // also saves compiling it for each lookup.
    static const auto pattern = compileFixedPattern(
        uR"((?:https?|ftp|file|ssh|git|sftp)://[^\s<>"'`{}|\\^]+|mailto:[^\s<>"'`]+)");
    return *pattern;
}

}  // namespace

std::int64_t trimmedLength(std::u16string_view candidate) {
    std::size_t length = candidate.size();
    while (length > 0) {
        const std::u16string_view kept = candidate.substr(0, length);
        const char16_t last = kept.back();
        bool drop = false;
        switch (last) {
            case u'.':
            case u',':
            case u';':
            case u':':
            case u'!':
            case u'?':
            case u'\'':
            case u'"':
                drop = true;
                break;
            case u')':
                // Only the presence of an opener counts, not the balance: a single "(" anywhere in
                // the kept part keeps every closing parenthesis at the end.
                drop = kept.find(u'(') == std::u16string_view::npos;
                break;
            case u']':
                drop = kept.find(u'[') == std::u16string_view::npos;
                break;
            default:
                break;
        }
        if (!drop) break;
        --length;
    }
    return static_cast<std::int64_t>(length);
}

std::optional<TerminalLink> linkAt(const RowTextColumns& row, std::int64_t column,
                                   std::int64_t viewRow) {
    if (row.text.empty()) return std::nullopt;
    // Aliases the row's buffer without copying. The matcher in turn refers to this object, so both
    // the row and this local must stay alive and unchanged while matching runs.
    const icu::UnicodeString text(false, row.text.data(),
                                  static_cast<std::int32_t>(row.text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(linkPattern().matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const std::int32_t start = matcher->start(status);
        const std::int32_t end = matcher->end(status);
        // After an error, find returns false on the next pass, so this continue ends the search.
        if (U_FAILURE(status) || end <= start) continue;
        const std::u16string_view match = std::u16string_view(row.text).substr(
            static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        const std::int64_t length = trimmedLength(match);
        if (length == 0) continue;
        // Match offsets are UTF-16 code units, the same unit that indexes row.columns, so they
        // convert to screen columns by plain lookup, even after wide characters.
        const std::int64_t first = row.columns[static_cast<std::size_t>(start)];
        const std::int64_t last = row.columns[static_cast<std::size_t>(start + length - 1)];
        if (column < first || column > last) continue;
        return TerminalLink{utf8FromUtf16(match.substr(0, static_cast<std::size_t>(length))),
                            viewRow, first, last, false};
    }
    return std::nullopt;
}

}  // namespace TermEngine::LinkDetector
