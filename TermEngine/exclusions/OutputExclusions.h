#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/ScreenshotState.h"
#include "privacy/redaction/Redactor.h"

namespace TermEngine {

// Screenshot mode's state and the command outputs it excludes from the pane, captures and
// sharing: resolves the exclusions' pins to screen-row ranges and tells whether rows, cells or a
// selection meet them. Every feature that draws rows or hands out text asks here.
//
// Invariants: the state is touched only under the core lock. The public operations take the lock
// once; the functions of the lock-held section require the caller to hold it. The exclusions'
// pins are freed before the core's terminal (the object lives inside the engine, after its core).
class OutputExclusions final {
  public:
    // Half-open screen-row ranges.
    using RowRanges = std::vector<std::pair<std::int64_t, std::int64_t>>;

    explicit OutputExclusions(EngineCore& core) : core_(core) {}
    OutputExclusions(const OutputExclusions&) = delete;
    OutputExclusions& operator=(const OutputExclusions&) = delete;

    // Whether screen rows [first, last] overlap one of the ranges.
    static bool rowsMeet(const RowRanges& ranges, std::int64_t first, std::int64_t last);

    bool hasUnresolvedOutputExclusion();
    std::uint64_t outputMaskRevision() const;
    // A copy of screenshot mode's state, for inspection.
    ScreenshotState screenshotStateSnapshot() const;

    // ---- Lock held ----
    ScreenshotState& state() { return state_; }
    const ScreenshotState& state() const { return state_; }
    // A new pin at column 0 of the screen row; absent when the core cannot place one.
    std::optional<TesseltTrackedPin> trackedScreenPin(std::int64_t row) const;
    // Absent: the exclusions cannot be resolved; the exclusion queries refuse then.
    std::optional<RowRanges> excludedRanges();
    // The same, but none on the alternate screen.
    std::optional<RowRanges> excludedOutputRanges();
    bool rowsTouchExcludedOutput(std::int64_t first, std::int64_t last);
    bool selectionTouchesExcludedOutput(const TesseltSelection& selection,
                                        const RowRanges& ranges) const;
    // In viewport rows; everything when the exclusions cannot be resolved.
    RowRanges viewportExcludedRanges();
    // Whether the screenshot state changes what is drawn or handed out.
    bool screenshotStateMatters() const;
    // False when the referenced row lies in an excluded output, or exclusions cannot be resolved.
    bool screenRowVisibleThroughExclusions(const TesseltGridRef& ref);
    // Whether screen rows [first, last] overlap an excluded output (true when unresolvable).
    bool outputRowsMasked(std::int64_t first, std::int64_t last);
    // No review pending, the primary screen active and both revisions unchanged.
    bool screenshotStillValid(std::uint64_t revision, std::uint64_t gridRevision) const;
    // The masked columns of a screen row and the text of the logical line it belongs to.
    struct RowMask {
        std::vector<bool> columns;
        std::u16string text;
    };
    RowMask screenshotRowMask(std::int64_t row, std::uint16_t columns,
                              const TermPrivacy::Redactor& redactor);

  private:
    EngineCore& core_;
    ScreenshotState state_;
};

}  // namespace TermEngine
