// Excluded outputs: the request that pins the last command's output, the resolution of the pins
// to screen-row ranges, and the queries every text-producing feature consults.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// Used as the end of a range that starts at row 0, so that it covers every row.
constexpr std::int64_t kMaskEverything = INT64_MAX;

// The column stays 0, which excludedRanges relies on when it checks the end pin. The row is cut to
// 32 bits, so callers check its range first.
TesseltPoint screenPoint(std::int64_t row) {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    return point;
}

// Absent when the pin no longer has a place on the screen; excludedRanges then finds out which of
// the two pins was lost.
std::optional<TesseltPointCoordinate> pinPoint(TesseltTrackedPin pin) {
    TesseltPointCoordinate point{};
    if (tesselt_tracked_pin_point(pin, TESSELT_POINT_SCREEN, &point) != 0) return std::nullopt;
    return point;
}

// The ranges exclude their end while the queried rows include their last one. The range 10 to 15
// meets rows 5 to 10, but not rows 15 to 20.
bool meets(const TerminalEngine::RowRanges& ranges, std::int64_t first, std::int64_t last) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
        return last >= range.first && first < range.second;
    });
}

}  // namespace

// The caller owns the returned pin and must free it or hand it on.
std::optional<TesseltTrackedPin> TerminalEngine::trackedScreenPin(std::int64_t row) const {
    if (row < 0 || row > UINT32_MAX) return std::nullopt;
    TesseltTrackedPin pin = nullptr;
    if (tesselt_tracked_pin_new(core_.terminal(), screenPoint(row), &pin) != 0 || pin == nullptr)
        return std::nullopt;
    return pin;
}

// Any doubt about which output is meant sets the unresolved flag, and the queries below then treat
// rows as excluded. Failing this way hides too much rather than showing what was to be hidden.
void TerminalEngine::excludeLastOutput(std::uint64_t gridRevision, std::string_view command) {
    locked([&] {
        ScreenshotState& shot = core_.folds.screenshot;
        ++shot.revision;
        ++shot.outputMaskRevision;
        // A selection the core keeps cannot copy the excluded output: selectionText refuses it.
        [[maybe_unused]] const bool selectionCleared = setSelectionLocked(nullptr);
        if (shot.hasUnresolvedExclusion) return;
        // The block rows used below must match the grid as it is now, because the pins are placed
        // on them.
        rescanCommandBlocks();
        auto unresolved = [&] { shot.hasUnresolvedExclusion = true; };
        if (shot.gridRevision != gridRevision || core_.alternateScreenActive() ||
            core_.folds.running || !core_.folds.finished.empty() || core_.folds.blocks.size() < 2) {
            return unresolved();
        }
        const CommandBlock block = core_.folds.blocks[core_.folds.blocks.size() - 2];
        const std::int64_t nextPrompt = core_.folds.blocks.back().promptRow;
        // The typed command is compared with the one the caller named, so a different command in
        // that place is never excluded in its stead.
        if (commandInputText(block.promptRow, block.outputStart) != command) return unresolved();
        if (!block.foldable()) return;
        if (shot.excludedOutputs.size() >= ScreenshotState::kExcludedOutputLimit)
            return unresolved();
        // Pins are used instead of row numbers because rows move as the scrollback discards lines.
        // The first pin marks the first output row, the second the prompt after it, which is
        // itself not excluded.
        const auto start = trackedScreenPin(block.outputStart);
        if (!start) return unresolved();
        const auto end = trackedScreenPin(nextPrompt);
        if (!end) {
            tesselt_tracked_pin_free(*start);
            return unresolved();
        }
        shot.excludedOutputs.push_back(std::make_shared<ExcludedCaptureOutput>(*start, *end));
    });
}

// Must run under the core lock; besides resolving the pins it removes exclusions that no longer
// cover anything. No value means the rows are unknown, an empty list means nothing is excluded,
// and callers must not confuse the two.
std::optional<TerminalEngine::RowRanges> TerminalEngine::excludedRanges() {
    ScreenshotState& shot = core_.folds.screenshot;
    if (shot.hasUnresolvedExclusion) return std::nullopt;
    RowRanges ranges;
    bool unknown = false;
    // Exclusions whose rows the scrollback discarded entirely cover nothing and go with their
    // pins; one whose start was discarded covers the rows from the top down to its end.
    std::erase_if(shot.excludedOutputs,
                  [&](const std::shared_ptr<ExcludedCaptureOutput>& excluded) {
                      const auto start = pinPoint(excluded->start());
                      const auto end = pinPoint(excluded->nextPrompt());
                      // The end was pinned at column 0. In any other column it no longer marks the
                      // start of a row, and its row cannot serve as the end of the range.
                      const bool endOk = end && end->x == 0;
                      if (start && endOk && start->y < end->y) {
                          ranges.emplace_back(start->y, end->y);
                          return false;
                      }
                      const bool startGone = !tesselt_tracked_pin_is_valid(excluded->start());
                      if (startGone && !tesselt_tracked_pin_is_valid(excluded->nextPrompt()))
                          return true;
                      // With the start discarded and the end at row 12, rows 0 to 11 are what is
                      // left of the output. With the end at row 0 nothing is left, and the
                      // exclusion is removed.
                      if (startGone && endOk) {
                          if (end->y == 0) return true;
                          ranges.emplace_back(0, end->y);
                          return false;
                      }
                      // Covers what is left, such as a start at or below its end. The exclusion is
                      // kept, and one such case makes the whole result unknown even if the others
                      // were resolved.
                      unknown = true;
                      return false;
                  });
    if (unknown) return std::nullopt;
    return ranges;
}

// On the alternate screen the answer is an empty list, even with an unresolved exclusion: outputs
// are only pinned while the primary screen is shown.
std::optional<TerminalEngine::RowRanges> TerminalEngine::excludedOutputRanges() {
    const ScreenshotState& shot = core_.folds.screenshot;
    if ((!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) ||
        core_.alternateScreenActive())
        return RowRanges{};
    return excludedRanges();
}

bool TerminalEngine::rowsTouchExcludedOutput(std::int64_t first, std::int64_t last) {
    const ScreenshotState& shot = core_.folds.screenshot;
    if ((!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) ||
        core_.alternateScreenActive())
        return false;
    const auto ranges = excludedRanges();
    // Unknown ranges count as touched, so a caller that asks before reading text holds it back.
    return !ranges || meets(*ranges, first, last);
}

bool TerminalEngine::selectionTouchesExcludedOutput(const TesseltSelection& selection,
                                                    const RowRanges& ranges) const {
    if (ranges.empty()) return false;
    TesseltPointCoordinate a{};
    TesseltPointCoordinate b{};
    if (tesselt_terminal_grid_ref_point(core_.terminal(), &selection.start, TESSELT_POINT_SCREEN,
                                        &a) != 0 ||
        tesselt_terminal_grid_ref_point(core_.terminal(), &selection.end, TESSELT_POINT_SCREEN,
                                        &b) != 0) {
        // An end that cannot be located might lie in an excluded output, so the selection counts
        // as touching it.
        return true;
    }
    // A selection may have been made upwards, so its ends are put in order first.
    return meets(ranges, std::min(a.y, b.y), std::max(a.y, b.y));
}

// Converts screen rows to rows of the viewport. With the viewport at row 105, the range 100 to 110
// becomes -5 to 5, so a start may be negative and callers must allow for that. If the ranges or
// the scroll position are unknown, everything is masked.
TerminalEngine::RowRanges TerminalEngine::viewportExcludedRanges() {
    const auto ranges = excludedOutputRanges();
    if (!ranges) return {{0, kMaskEverything}};
    if (ranges->empty()) return {};
    TesseltScrollbar bar{};
    if (tesselt_terminal_get(core_.terminal(), TESSELT_DATA_SCROLLBAR, &bar) != 0)
        return {{0, kMaskEverything}};
    const auto offset = static_cast<std::int64_t>(bar.offset);
    RowRanges shifted;
    for (const auto& [first, end] : *ranges) shifted.emplace_back(first - offset, end - offset);
    return shifted;
}

bool TerminalEngine::hasUnresolvedOutputExclusion() {
    // Asks for the ranges directly, so an unresolved exclusion is reported on the alternate screen
    // as well.
    return locked([&] { return !excludedRanges().has_value(); });
}

std::uint64_t TerminalEngine::outputMaskRevision() const {
    return locked([&] { return core_.folds.screenshot.outputMaskRevision; });
}

bool TerminalEngine::screenshotStateMatters() const {
    const ScreenshotState& shot = core_.folds.screenshot;
    return shot.active || shot.hasUnresolvedExclusion || !shot.excludedOutputs.empty();
}

// Without exclusions the row is visible and no position is looked up. Otherwise a row that cannot
// be located, or ranges that cannot be resolved, count as not visible.
bool TerminalEngine::screenRowVisibleThroughExclusions(const TesseltGridRef& ref) {
    const ScreenshotState& shot = core_.folds.screenshot;
    if (!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) return true;
    TesseltPointCoordinate point{};
    if (tesselt_terminal_grid_ref_point(core_.terminal(), &ref, TESSELT_POINT_SCREEN, &point) != 0)
        return false;
    const auto ranges = excludedOutputRanges();
    return ranges && !meets(*ranges, point.y, point.y);
}

// Differs from rowsTouchExcludedOutput in one point: it makes no exception for the alternate
// screen, so the rows are checked against the pinned outputs whichever screen is showing.
bool TerminalEngine::outputRowsMasked(std::int64_t first, std::int64_t last) {
    const ScreenshotState& shot = core_.folds.screenshot;
    if (!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) return false;
    const auto ranges = excludedRanges();
    return !ranges || meets(*ranges, first, last);
}

}  // namespace TermEngine
