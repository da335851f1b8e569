/*
 * Keeps the preedit and its selection on grapheme boundaries while an input method edits them by
 * UTF-16 offsets. composedRange does the widening; replacing uses it to build a candidate text
 * without changing the object, and setMarked stores that candidate and then widens the selection
 * against the new text. substring reads through the same widening and also returns the range it
 * really covered.
 */
#include "TermView/input/InputComposition.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace TermView {
namespace {

// The grapheme boundary at or before the position.
std::int64_t clusterStart(const QString& text, std::int64_t position) {
    // Needs nonempty text, which composedRange ensures by calling this only when a unit follows
    // the position or the length is positive.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(static_cast<qsizetype>(position));
    if (finder.isAtBoundary()) return position;
    return finder.toPreviousBoundary();
}

// The grapheme boundary at or after the position.
std::int64_t clusterEnd(const QString& text, std::int64_t position) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(static_cast<qsizetype>(position));
    if (finder.isAtBoundary()) return position;
    return finder.toNextBoundary();
}

}  // namespace

TextRange InputComposition::composedRange(TextRange range) const {
    const std::int64_t size = text.size();
    if (range.location < 0 || range.length < 0 || range.location > size) return noTextRange;
    // Clipping by subtraction avoids adding a huge length to the location. With size 6, {5, 9}
    // becomes {5, 1}.
    const std::int64_t length = std::min(range.length, size - range.location);
    if (length > 0) {
        // If units 1 to 4 form one grapheme, {2, 1} starts at 1 and its end 3 moves to 5, giving
        // {1, 4}.
        const std::int64_t start = clusterStart(text, range.location);
        return {start, clusterEnd(text, range.location + length) - start};
    }
    if (range.location < size) return {clusterStart(text, range.location), 0};
    // The end of the text is a boundary already; this also answers {0, 0} for empty text without a
    // finder.
    return {range.location, 0};
}

std::optional<std::pair<QString, std::int64_t>> InputComposition::replacing(
    TextRange replacement, const QString& with, std::int64_t limit) const {
    const std::int64_t size = text.size();
    const std::int64_t inserted = with.size();
    if (replacement.location == TextRange::notFound) {
        if (inserted > limit) return std::nullopt;
        return std::pair{with, std::int64_t{0}};
    }
    // Stricter than composedRange, which would clip a range running past the end: here {2, 2} on
    // three units is refused.
    if (replacement.location < 0 || replacement.length < 0 || replacement.location > size ||
        replacement.length > size - replacement.location) {
        return std::nullopt;
    }
    const TextRange widened = composedRange(replacement);
    if (widened.location == TextRange::notFound) return std::nullopt;
    // The limit applies to the result: with limit 16, 14 units inserted into 3 make 17 and are
    // refused, but replacing one of the 3 makes 16 and passes.
    if (inserted > limit || inserted + (size - widened.length) > limit) return std::nullopt;
    QString result = text;
    result.replace(static_cast<qsizetype>(widened.location), static_cast<qsizetype>(widened.length),
                   with);
    return std::pair{result, widened.location};
}

bool InputComposition::setMarked(const QString& marked, TextRange selected, TextRange replacement) {
    const auto result = replacing(replacement, marked, markedLimit);
    // Refusal comes before the first assignment, so text and selection stay as they were.
    if (!result) return false;
    const std::int64_t markedLength = marked.size();
    std::int64_t offset = 0;
    // The selection is relative to the marked text: not found puts the caret at its end, another
    // negative location counts as 0, and one past the end is cut to the end.
    if (selected.location == TextRange::notFound) {
        offset = markedLength;
    } else if (selected.location >= 0) {
        offset = std::min(selected.location, markedLength);
    }
    const auto& [newText, start] = *result;
    text = newText;
    const TextRange wanted{start + offset, std::min(markedLength - offset,
                                                    std::max<std::int64_t>(selected.length, 0))};
    // Widened only after text is replaced, because inserted units can join a neighbouring
    // grapheme.
    const TextRange composed = composedRange(wanted);
    selection = composed.location == TextRange::notFound ? TextRange{} : composed;
    return true;
}

std::optional<std::pair<QString, TextRange>> InputComposition::substring(TextRange range) const {
    if (range.location == TextRange::notFound || range.length < 0) return std::nullopt;
    const TextRange widened = composedRange(range);
    if (widened.location == TextRange::notFound) return std::nullopt;
    return std::pair{
        text.mid(static_cast<qsizetype>(widened.location), static_cast<qsizetype>(widened.length)),
        widened};
}

}  // namespace TermView
