#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {

// Screen text queries: the alternate screen as text, the active area as escape sequences, and a
// scroll to the first row whose text matches. Excluded outputs are never read out.
//
// Invariants: each operation takes the core lock once.
class ScreenText final {
  public:
    // The text of the alternate screen (a full-screen program) for reading. Box-drawing and
    // block characters read as spaces.
    struct AlternateScreenText {
        std::string text;
        // Rows or columns beyond the readable part, or the byte budget ran out.
        bool truncated = false;
        friend bool operator==(const AlternateScreenText&, const AlternateScreenText&) = default;
    };

    ScreenText(EngineCore& core, CommandFolds& folds, OutputExclusions& exclusions)
        : core_(core), folds_(folds), exclusions_(exclusions) {}
    ScreenText(const ScreenText&) = delete;
    ScreenText& operator=(const ScreenText&) = delete;

    // Absent on the primary screen.
    std::optional<AlternateScreenText> alternateScreenText() const;
    // Scrolls the viewport so that the first row (stepping from its top row, at most `limit`
    // steps) whose text over `columns` columns satisfies `matching` is its top row. False while
    // the fold view is in effect, exclusions cannot be resolved, or nothing matched.
    bool scrollToMatchingRow(bool backwards, std::int64_t columns, std::int64_t limit,
                             const std::function<bool(std::string_view)>& matching);
    // The active area as escape-sequence text; absent when it touches excluded output.
    std::optional<std::vector<std::uint8_t>> viewportVTData();

  private:
    EngineCore& core_;
    CommandFolds& folds_;
    OutputExclusions& exclusions_;
};

}  // namespace TermEngine
