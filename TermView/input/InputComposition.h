// The input method's uncommitted text (the preedit) and its selection. A terminal has no
// editable document, so this is all of the text an input method may address. Lengths and
// ranges count UTF-16 units, as input methods do.
// Invariants: text holds at most markedLimit units; selection lies inside text.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "TermRender/text/TextRange.h"

namespace TermView {

using TextRange = TermRender::TextRange;
// No range (an input method's "not found").
inline constexpr TextRange noTextRange{TextRange::notFound, 0};

struct InputComposition {
    static constexpr std::int64_t markedLimit = 16384;
    static constexpr std::int64_t commitLimit = 65536;

    QString text;
    TextRange selection;

    bool isEmpty() const { return text.isEmpty(); }
    // The range widened to whole grapheme clusters; none when it does not address the text.
    TextRange composedRange(TextRange range) const;
    // The text with the range replaced (notFound: all of it) and where the insertion starts;
    // none when the range is outside the text or the result would pass the limit.
    std::optional<std::pair<QString, std::int64_t>> replacing(TextRange replacement,
                                                              const QString& with,
                                                              std::int64_t limit) const;
    // Applies a preedit update; false (nothing changed) when it was refused.
    bool setMarked(const QString& marked, TextRange selected, TextRange replacement);
    std::optional<std::pair<QString, TextRange>> substring(TextRange range) const;
};

}  // namespace TermView
