#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermFrame/frame/FrameFeatures.h"
#include "TermFrame/frame/FrameTypes.h"
#include "zaririrovi.h"

namespace TermEngine {

// The find bar's handle on a search of the whole terminal, screen and scrollback. Matching is the
// core's incremental search, run in short ticks so a long scrollback never holds the engine lock
// for long. Moving selects a match as the terminal's selection and centres it in the viewport.
// While command outputs are excluded, matches touching them are never counted, selected or
// highlighted; while the exclusions cannot be resolved, the search reports itself unavailable.
//
// Invariants: the core search exists for the object's whole life and is only touched under the
// engine lock; the object keeps no other state, so the frame walk may ask for spans while the
// find bar drives the search.
class TerminalSearch final : public ViewportSearch {
  public:
    struct Status {
        // 1-based number of the selected match.
        std::optional<std::int64_t> selected;
        std::int64_t total = 0;
        // The search has covered everything.
        bool complete = false;
        // Excluded outputs cannot be resolved (or too many matches to filter against them).
        bool unavailableForMaskedOutput = false;

        static Status unavailable() { return {std::nullopt, 0, true, true}; }
        friend bool operator==(const Status&, const Status&) = default;
    };
    using ViewportSpan = TermEngine::ViewportSpan;

    // Ticks the find bar runs per call.
    static constexpr int kFindBarTicks = 64;
    // Matches read to filter against excluded outputs at most; more reports unavailable.
    static constexpr std::uint64_t kFilteredMatchLimit = 4'096;
    // Viewport matches read, and spans handed to a frame, at most.
    static constexpr std::uint64_t kViewportMatchLimit = 2'048;
    static constexpr std::size_t kViewportSpanLimit = 128;

    // `owner` keeps the core, the folds and the exclusions alive for the search's whole life.
    // Throws EngineError with the core's code when the search cannot be made.
    TerminalSearch(std::shared_ptr<const void> owner, EngineCore& core, CommandFolds& folds,
                   OutputExclusions& exclusions);
    ~TerminalSearch() override;
    TerminalSearch(const TerminalSearch&) = delete;
    TerminalSearch& operator=(const TerminalSearch&) = delete;

    // Unfolds every folded block, sets the needle and ticks.
    Status setQuery(std::string_view text, int ticks = kFindBarTicks);
    // Runs up to `ticks` core ticks, releasing the lock between them.
    Status tick(int ticks = kFindBarTicks);
    Status status();
    // Selects the next match (backwards: towards older output), wrapping, and scrolls to it.
    Status advance(bool backwards);
    // Highlight spans of the matches in the viewport.
    std::vector<ViewportSpan> viewportSpans();
    // The same for a caller that already holds the lock of `engine` (the frame walk); empty for
    // any engine but the search's own.
    std::vector<ViewportSpan> viewportSpans(const EngineCore& core);
    // Clears the needle; false when the core kept it (its matches stay until the next query).
    bool cancel();

  private:
    enum class Direction { none, backwards, forwards };
    // Everything below runs with the engine lock held.
    Status coreStatus() const;
    Status statusLocked();
    using RowRanges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    Status visibleMatches(Direction direction, const RowRanges& ranges);
    // Per match (in the core's order), whether it meets an excluded range; empty when a match
    // end cannot be placed on the screen.
    std::vector<bool> meetingRanges(const std::vector<TesseltSelection>& matches,
                                    const RowRanges& ranges) const;
    // False when the core refused the selection; a refused scroll still counts as selected.
    bool selectAndScroll(const TesseltSelection& match);
    std::vector<ViewportSpan> spansLocked();

    std::shared_ptr<const void> owner_;
    EngineCore& core_;
    CommandFolds& folds_;
    OutputExclusions& exclusions_;
    TesseltSearch search_ = nullptr;
};

}  // namespace TermEngine
