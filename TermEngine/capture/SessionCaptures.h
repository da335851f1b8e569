#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/folds/ViewRow.h"
#include "TermFrame/frame/FrameFeatures.h"
#include "TermFrame/frame/FrameVisitor.h"

namespace TermEngine {

// Offscreen captures of a pane: the whole session as screenshot mode presents it (also while the
// mode is off), from the oldest row, whatever the pane's scroll position: hidden parts left out,
// prompts anonymised, folds summarised, excluded outputs removed, secrets masked, the empty prompt
// at the bottom and blank rows at both ends dropped, and only the newest rows kept.
//
// Invariants: a capture takes the core lock only in short sections and walks the rows without
// it, like the frame walk; revisions taken with the plan turn a capture that raced with output or
// a screenshot change into no result. The screenshot and fold state are put back as they were
// before the plan's section ends.
class SessionCaptures final {
  public:
    using CaptureResult = TermEngine::CaptureResult;
    static constexpr std::int64_t kMaxCaptureRows = CaptureResult::kMaxCaptureRows;

    SessionCaptures(EngineCore& core, CommandFolds& folds, OutputExclusions& exclusions)
        : core_(core), folds_(folds), exclusions_(exclusions) {}
    SessionCaptures(const SessionCaptures&) = delete;
    SessionCaptures& operator=(const SessionCaptures&) = delete;

    // Walks the capture into the visitor, keeping at most maxRows (not negative) rows. Absent when
    // nothing can be captured (the visitor was not called) or when the terminal changed meanwhile
    // (the visitor may hold a partial frame: discard it). Run on the pane's render queue, like
    // the frame walk.
    std::optional<CaptureResult> captureFrame(FrameVisitor& visitor, std::int64_t maxRows);

  private:
    struct CapturePlan {
        std::vector<ViewRow> rows;
        std::uint16_t columns = 0;
        std::uint64_t revision = 0;
        std::uint64_t gridRevision = 0;
    };

    // ---- Lock held ----
    // Absent when the render state cannot be brought up to date.
    std::optional<std::pair<RGB, RGB>> captureColors();
    std::optional<CapturePlan> capturePlan();
    bool isBlankScreenRow(const ViewRow& row) const;

    EngineCore& core_;
    CommandFolds& folds_;
    OutputExclusions& exclusions_;
};

}  // namespace TermEngine
