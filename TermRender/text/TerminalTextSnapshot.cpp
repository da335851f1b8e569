// The snapshot's read-only queries: ranges, lines, composed characters and cells.
#include "TermRender/text/TerminalTextSnapshot.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace TermRender {
namespace {

// The composed character sequence of `text` that holds index (0 <= index < size).
TextRange composedSequence(const std::u16string& text, std::int64_t index) {
    // If no iterator can be made, the single unit at `index` counts as a whole sequence, so
    // queries still get an answer.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The `false` says the buffer need not be null-terminated. ICU only refers to the characters
    // here, without copying them, so `text` must outlive the iterator's use.
    const icu::UnicodeString string(false, text.data(), static_cast<int32_t>(text.size()));
    if (U_FAILURE(status) || !breaks) return {index, 1};
    breaks->setText(string);
    const auto at = static_cast<int32_t>(index);
    // Steps back to the sequence's start unless `index` is already on it. For "e" followed by a
    // combining accent, index 1 is no boundary, so start is 0, end is 2 and the result is {0, 2}.
    const std::int64_t start = breaks->isBoundary(at) ? at : breaks->preceding(at);
    const std::int64_t end = breaks->following(static_cast<int32_t>(start));
    return {start, (end == icu::BreakIterator::DONE ? static_cast<std::int64_t>(text.size()) : end) - start};
}

}  // namespace

const TerminalTextSnapshot& TerminalTextSnapshot::empty() {
    static const TerminalTextSnapshot snapshot;
    return snapshot;
}

std::int64_t TerminalTextSnapshot::length() const { return lines.empty() ? 0 : lines.back().end(); }

bool TerminalTextSnapshot::validRange(std::int64_t location, std::int64_t count) const {
    if (location < 0 || count < 0 || location == TextRange::notFound) return false;
    if (lines.empty()) return location == 0 && count == 0;
    // Subtracting avoids the overflow that location + count could cause with a huge count; the
    // first test keeps the difference from being negative.
    return location <= length() && length() - location >= count;
}

std::optional<std::u16string> TerminalTextSnapshot::string(TextRange range) const {
    if (!validRange(range.location, range.length)) return std::nullopt;
    // The end of the text counts as a start, and must be tested first because composedSequence
    // needs an index inside the text.
    const auto startsSequence = [&](std::int64_t index) {
        return index >= static_cast<std::int64_t>(text.size()) ||
               composedSequence(text, index).location == index;
    };
    if (!startsSequence(range.location) || !startsSequence(range.end())) return std::nullopt;
    return text.substr(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length));
}

TextRange TerminalTextSnapshot::lineRange(std::int64_t line) const {
    if (line < 0 || line >= static_cast<std::int64_t>(lines.size())) return {TextRange::notFound, 0};
    return lines[static_cast<std::size_t>(line)];
}

std::int64_t TerminalTextSnapshot::line(std::int64_t index) const {
    if (lines.empty() || index < 0 || index > length()) return TextRange::notFound;
    std::int64_t found = 0;
    for (std::size_t i = 0; i < lines.size() && lines[i].location <= index; ++i) found = static_cast<std::int64_t>(i);
    return found;
}

TextRange TerminalTextSnapshot::characterRange(std::int64_t index) const {
    if (index < 0) return {TextRange::notFound, 0};
    if (lines.empty()) return index == 0 ? TextRange{0, 0} : TextRange{TextRange::notFound, 0};
    if (index > length()) return {TextRange::notFound, 0};
    // The position after the last character is valid but holds nothing, hence an empty range
    // there.
    if (index == length()) return {index, 0};
    return composedSequence(text, index);
}

std::optional<TerminalTextSnapshot::Cell> TerminalTextSnapshot::cell(std::int64_t index) const {
    for (const Cell& cell : cells)
        if (cell.range.location <= index && index < cell.range.end()) return cell;
    // The end of the text lies in no half-open cell range, so it is given the last cell. A newline
    // between rows has no cell and yields none.
    if (index == length() && !cells.empty()) return cells.back();
    return std::nullopt;
}

}  // namespace TermRender
