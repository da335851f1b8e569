// Excluded outputs: the resolution of their pins to screen-row ranges, the queries every
// text-producing feature consults, and the cells the redactor masks on a row.
#include "TermEngine/exclusions/OutputExclusions.h"

#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Rows a logical line is followed up and down from one row.
constexpr std::int64_t kLogicalLineReach = 64;

// Scalars from 0x10000 up take two units: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and
// 0xDE00. The caller filters out values that are not Unicode scalars first, and must allow for one
// scalar adding two units.
void appendUtf16(std::u16string& text, std::uint32_t scalar) {
    if (scalar < 0x10000) {
        text.push_back(static_cast<char16_t>(scalar));
    } else {
        scalar -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    }
}

// Serves as the open end of a range starting at row 0, so that it meets every real row.
constexpr std::int64_t kMaskEverything = INT64_MAX;

std::optional<TesseltPointCoordinate> pinPoint(TesseltTrackedPin pin) {
    TesseltPointCoordinate point{};
    if (tesselt_tracked_pin_point(pin, TESSELT_POINT_SCREEN, &point) != 0) return std::nullopt;
    return point;
}

}  // namespace

bool OutputExclusions::rowsMeet(const RowRanges& ranges, std::int64_t first, std::int64_t last) {
    // The queried rows include both ends while a range excludes its second value. Range 5 to 8
    // meets rows 7 to 9 but not rows 8 to 9.
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
        return last >= range.first && first < range.second;
    });
}

std::optional<TesseltTrackedPin> OutputExclusions::trackedScreenPin(std::int64_t row) const {
    // The row has to fit the core's 32-bit coordinate. The pin goes to the caller as a raw handle;
    // nothing here keeps or frees it.
    if (row < 0 || row > UINT32_MAX) return std::nullopt;
    TesseltTrackedPin pin = nullptr;
    if (tesselt_tracked_pin_new(core_.terminal(), screenPoint(row), &pin) != 0 || pin == nullptr)
        return std::nullopt;
    return pin;
}

// Resolves each exclusion's two pins to rows and, as it goes, drops exclusions that no longer
// cover anything, so a query can change the state. One exclusion that cannot be resolved makes the
// whole answer absent, which is different from an empty list meaning nothing is excluded.
std::optional<OutputExclusions::RowRanges> OutputExclusions::excludedRanges() {
    ScreenshotState& shot = state_;
    if (shot.hasUnresolvedExclusion) return std::nullopt;
    RowRanges ranges;
    bool unknown = false;
    // Exclusions whose rows the scrollback discarded entirely cover nothing and go with their
    // pins; one whose start was discarded covers the rows from the top down to its end.
    std::erase_if(shot.excludedOutputs,
                  [&](const std::shared_ptr<ExcludedCaptureOutput>& excluded) {
                      const auto start = pinPoint(excluded->start());
                      const auto end = pinPoint(excluded->nextPrompt());
                      // The end row itself stays outside the range, so the end pin is usable only
                      // at column 0, where no part of that row belongs to the output.
                      const bool endOk = end && end->x == 0;
                      // The normal case: a start on row 10 and an end on row 14 exclude rows 10 to
                      // 13.
                      if (start && endOk && start->y < end->y) {
                          ranges.emplace_back(start->y, end->y);
                          return false;
                      }
                      const bool startGone = !tesselt_tracked_pin_is_valid(excluded->start());
                      if (startGone && !tesselt_tracked_pin_is_valid(excluded->nextPrompt()))
                          return true;
                      // With the start discarded, an end on row 6 still excludes rows 0 to 5. An
                      // end on row 0 leaves nothing to cover, so the exclusion goes.
                      if (startGone && endOk) {
                          if (end->y == 0) return true;
                          ranges.emplace_back(0, end->y);
                          return false;
                      }
                      // What remains, such as a lost end pin with a valid start, is kept but makes
                      // the answer absent, so callers withhold rows instead of showing excluded
                      // output.
                      unknown = true;
                      return false;
                  });
    if (unknown) return std::nullopt;
    return ranges;
}

std::optional<OutputExclusions::RowRanges> OutputExclusions::excludedOutputRanges() {
    const ScreenshotState& shot = state_;
    // On the alternate screen this returns before any pin is resolved, so no exclusion is pruned
    // there either.
    if ((!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) ||
        core_.alternateScreenActive())
        return RowRanges{};
    return excludedRanges();
}

bool OutputExclusions::rowsTouchExcludedOutput(std::int64_t first, std::int64_t last) {
    const ScreenshotState& shot = state_;
    if ((!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) ||
        core_.alternateScreenActive())
        return false;
    const auto ranges = excludedRanges();
    // An absent answer counts as touching.
    return !ranges || rowsMeet(*ranges, first, last);
}

bool OutputExclusions::selectionTouchesExcludedOutput(const TesseltSelection& selection,
                                                      const RowRanges& ranges) const {
    if (ranges.empty()) return false;
    const auto points = core_.selectionScreenPoints(selection);
    // A selection whose end points cannot be read is treated as touching an exclusion, once there
    // is any range to touch.
    if (!points) return true;
    return rowsMeet(ranges, points->first.y, points->second.y);
}

OutputExclusions::RowRanges OutputExclusions::viewportExcludedRanges() {
    const auto ranges = excludedOutputRanges();
    if (!ranges) return {{0, kMaskEverything}};
    if (ranges->empty()) return {};
    TesseltScrollbar bar{};
    if (tesselt_terminal_get(core_.terminal(), TESSELT_DATA_SCROLLBAR, &bar) != 0)
        return {{0, kMaskEverything}};
    // Screen rows become viewport rows by subtracting the scroll offset: at offset 100, range 105
    // to 108 becomes 5 to 8. Ranges above the viewport turn negative, which rowsMeet still
    // compares correctly.
    const auto offset = static_cast<std::int64_t>(bar.offset);
    RowRanges shifted;
    for (const auto& [first, end] : *ranges) shifted.emplace_back(first - offset, end - offset);
    return shifted;
}

bool OutputExclusions::hasUnresolvedOutputExclusion() {
    return core_.locked([&] { return !excludedRanges().has_value(); });
}

std::uint64_t OutputExclusions::outputMaskRevision() const {
    return core_.locked([&] { return state_.outputMaskRevision; });
}

bool OutputExclusions::screenshotStateMatters() const {
    const ScreenshotState& shot = state_;
    return shot.active || shot.hasUnresolvedExclusion || !shot.excludedOutputs.empty();
}

bool OutputExclusions::screenRowVisibleThroughExclusions(const TesseltGridRef& ref) {
    const ScreenshotState& shot = state_;
    if (!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) return true;
    TesseltPointCoordinate point{};
    // A row that cannot be located is reported as not visible.
    if (tesselt_terminal_grid_ref_point(core_.terminal(), &ref, TESSELT_POINT_SCREEN, &point) != 0)
        return false;
    const auto ranges = excludedOutputRanges();
    return ranges && !rowsMeet(*ranges, point.y, point.y);
}

// Unlike rowsTouchExcludedOutput, this does not look at which screen is active, so exclusions
// count here even while the alternate screen is shown.
bool OutputExclusions::outputRowsMasked(std::int64_t first, std::int64_t last) {
    const ScreenshotState& shot = state_;
    if (!shot.hasUnresolvedExclusion && shot.excludedOutputs.empty()) return false;
    const auto ranges = excludedRanges();
    return !ranges || rowsMeet(*ranges, first, last);
}

ScreenshotState OutputExclusions::screenshotStateSnapshot() const {
    return core_.locked([&] { return state_; });
}

bool OutputExclusions::screenshotStillValid(std::uint64_t revision,
                                            std::uint64_t gridRevision) const {
    return !state_.needsReview && !core_.alternateScreenActive() && state_.revision == revision &&
           state_.gridRevision == gridRevision;
}

// Redacts the whole logical line and then keeps only the result for the requested row, so a match
// that wraps across rows is found even though one row shows just part of it.
OutputExclusions::RowMask OutputExclusions::screenshotRowMask(
    std::int64_t row, std::uint16_t columns, const TermPrivacy::Redactor& redactor) {
    std::int64_t first = row;
    // A row that continues the one above pulls that one in. The walk stops 64 rows away in either
    // direction, and a wrap flag that cannot be read ends it.
    while (first > 0 && row - first < kLogicalLineReach &&
           core_.wrapContinuation(first).value_or(false))
        --first;
    const std::int64_t total = core_.totalRows();
    std::int64_t last = row;
    while (last + 1 < total && last + 1 - row <= kLogicalLineReach &&
           core_.wrapContinuation(last + 1).value_or(false))
        ++last;

    RowMask mask;
    std::vector<std::int64_t> positions;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::int64_t y = first; y <= last; ++y) {
        TesseltPoint point{};
        point.tag = TESSELT_POINT_SCREEN;
        point.value.coordinate.y = static_cast<std::uint32_t>(y);
        TesseltGridRef rowRef{};
        if (tesselt_terminal_grid_ref(core_.terminal(), point, &rowRef) != 0) continue;
        for (std::uint16_t x = 0; x < columns; ++x) {
            TesseltGridRef ref = rowRef;
            ref.x = x;
            std::uint64_t cell = 0;
            if (tesselt_grid_ref_cell(&ref, &cell) != 0) continue;
            const std::uint32_t wide =
                cellWordField<std::uint32_t>(cell, TESSELT_CELL_WIDE).value_or(0);
            // Skipped cells add neither text nor positions, so a text index cannot serve as a
            // column; the positions list keeps the link between them.
            if (wide == 2 || wide == 3) continue;
            std::size_t count = 0;
            if (tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) != 0)
                count = 0;
            const std::size_t before = mask.text.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (isUnicodeScalar(codepoints[i])) appendUtf16(mask.text, codepoints[i]);
            }
            // A cell without usable text becomes a space, which keeps the words on either side
            // apart for the redactor.
            if (mask.text.size() == before) mask.text.push_back(u' ');
            // Each UTF-16 unit gets the position of its cell, so the two lists stay equally long.
            // At 80 columns, row 3 and column 5 give 245, entered twice for a surrogate pair.
            positions.insert(positions.end(), mask.text.size() - before, y * columns + x);
        }
    }
    mask.columns.assign(columns, false);
    for (const std::int64_t position : redactor.maskedPositions(mask.text, positions)) {
        // Positions from the line's other rows are dropped here. For row 3 at 80 columns, 240 to
        // 319 are kept, and 245 masks column 5.
        if (position >= row * columns && position < (row + 1) * columns) {
            mask.columns[static_cast<std::size_t>(position - row * columns)] = true;
        }
    }
    return mask;
}

}  // namespace TermEngine
