// The scrollback search: the needle, short locked ticks, moving between matches (through the
// visible ones while outputs are excluded), centring the selected match, and viewport spans.
#include "TermEngine/search/TerminalSearch.h"

#include <algorithm>
#include <limits>

namespace TermEngine {
namespace {

using RowRanges = OutputExclusions::RowRanges;

std::optional<TesseltPointCoordinate> pointOf(TesseltTerminal terminal, const TesseltGridRef& ref,
                                              TesseltPointTag tag) {
    TesseltPointCoordinate point{};
    if (tesselt_terminal_grid_ref_point(terminal, &ref, tag, &point) != 0) return std::nullopt;
    return point;
}

bool sameCell(const TesseltGridRef& a, const TesseltGridRef& b) {
    return a.node == b.node && a.x == b.x && a.y == b.y;
}

// The first index in [0, count) for which `holds` is false; it holds for a prefix.
template <typename Holds>
std::size_t prefixEnd(std::size_t count, Holds&& holds) {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (holds(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Reads the matches of a search data identifier into a list with room for `count`; absent when
// the read fails or the core has more.
std::optional<std::vector<TesseltSelection>> readMatches(TesseltSearch search,
                                                         TesseltSearchData data,
                                                         std::uint64_t count) {
    std::vector<TesseltSelection> matches(static_cast<std::size_t>(count));
    TesseltSelectionArray array{matches.data(), count, 0};
    if (tesselt_search_get(search, data, &array) != 0 || array.len > count) return std::nullopt;
    matches.resize(static_cast<std::size_t>(array.len));
    return matches;
}

}  // namespace

TerminalSearch::TerminalSearch(std::shared_ptr<const void> owner, EngineCore& core,
                               CommandFolds& folds, OutputExclusions& exclusions)
    : owner_(std::move(owner)), core_(core), folds_(folds), exclusions_(exclusions) {
    const TesseltResult made =
        core_.locked([&] { return tesselt_search_new(nullptr, &search_, core_.terminal()); });
    if (made != 0 || search_ == nullptr) {
        if (search_ != nullptr) core_.locked([&] { tesselt_search_free(search_); });
        throw EngineError(made != 0 ? made : TESSELT_OUT_OF_MEMORY);
    }
    // The engine scrolls to a selected match itself.
    const std::int32_t noScroll = 1;
    const TesseltResult set = core_.locked(
        [&] { return tesselt_search_set(search_, TESSELT_SEARCH_OPT_NO_SCROLL, &noScroll); });
    if (set != 0) {
        core_.locked([&] { tesselt_search_free(search_); });
        throw EngineError(set);
    }
}

TerminalSearch::~TerminalSearch() {
    core_.locked([&] { tesselt_search_free(search_); });
}

TerminalSearch::Status TerminalSearch::setQuery(std::string_view text, int ticks) {
    const bool set = core_.locked([&] {
        // Matches must not hide behind fold summaries.
        folds_.unfoldAllLocked();
        const TesseltString needle{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
        return tesselt_search_set(search_, TESSELT_SEARCH_OPT_NEEDLE, &needle) == 0;
    });
    // The matches of the old query must not be reported as this one's.
    if (!set) return Status::unavailable();
    return tick(ticks);
}

TerminalSearch::Status TerminalSearch::tick(int ticks) {
    for (int done = 0; done < ticks; ++done) {
        const bool stop = core_.locked([&] {
            if (!exclusions_.excludedOutputRanges()) return true;
            std::int32_t progress = TESSELT_SEARCH_PROGRESS_COMPLETE;
            if (tesselt_search_update(search_) != 0 || tesselt_search_tick(search_, &progress) != 0)
                return true;
            return progress == TESSELT_SEARCH_PROGRESS_COMPLETE;
        });
        if (stop) break;
    }
    return status();
}

TerminalSearch::Status TerminalSearch::status() {
    return core_.locked([&] { return statusLocked(); });
}

TerminalSearch::Status TerminalSearch::statusLocked() {
    const std::optional<RowRanges> ranges = exclusions_.excludedOutputRanges();
    if (!ranges) return Status::unavailable();
    const ScreenshotState& shot = exclusions_.state();
    if ((!shot.excludedOutputs.empty() || shot.hasUnresolvedExclusion) &&
        tesselt_search_update(search_) != 0)
        return Status::unavailable();
    if (!ranges->empty()) return visibleMatches(Direction::none, *ranges);
    return coreStatus();
}

TerminalSearch::Status TerminalSearch::coreStatus() const {
    Status status;
    std::uint64_t total = 0;
    if (tesselt_search_get(search_, TESSELT_SEARCH_DATA_TOTAL, &total) == 0) {
        status.total = static_cast<std::int64_t>(
            std::min<std::uint64_t>(total, std::numeric_limits<std::int64_t>::max()));
    }
    std::uint64_t index = 0;
    if (tesselt_search_get(search_, TESSELT_SEARCH_DATA_SELECTED_INDEX, &index) == 0 &&
        index < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        status.selected = static_cast<std::int64_t>(index) + 1;
    }
    std::int32_t progress = 0;
    status.complete = tesselt_search_get(search_, TESSELT_SEARCH_DATA_PROGRESS, &progress) != 0 ||
                      progress == TESSELT_SEARCH_PROGRESS_COMPLETE;
    return status;
}

TerminalSearch::Status TerminalSearch::advance(bool backwards) {
    return core_.locked([&]() -> Status {
        const std::optional<RowRanges> ranges = exclusions_.excludedOutputRanges();
        if (!ranges) return Status::unavailable();
        if (!ranges->empty()) {
            if (tesselt_search_update(search_) != 0) return Status::unavailable();
            return visibleMatches(backwards ? Direction::backwards : Direction::forwards, *ranges);
        }
        const TesseltResult moved = backwards ? tesselt_search_select_previous(search_)
                                              : tesselt_search_select_next(search_);
        TesseltSelection match{};
        Status status = coreStatus();
        // A match that could not be selected is not reported as the selected one.
        if (moved == 0 && tesselt_search_get(search_, TESSELT_SEARCH_DATA_SELECTED, &match) == 0 &&
            !selectAndScroll(match))
            status.selected.reset();
        return status;
    });
}

TerminalSearch::Status TerminalSearch::visibleMatches(Direction direction,
                                                      const RowRanges& ranges) {
    const Status core = coreStatus();
    if (core.total <= 0) return {std::nullopt, 0, core.complete, false};
    if (static_cast<std::uint64_t>(core.total) > kFilteredMatchLimit) return Status::unavailable();
    const auto all =
        readMatches(search_, TESSELT_SEARCH_DATA_MATCHES, static_cast<std::uint64_t>(core.total));
    if (!all) return Status::unavailable();

    const std::vector<bool> hidden = meetingRanges(*all, ranges);
    if (hidden.empty() && !all->empty()) return Status::unavailable();
    std::vector<TesseltSelection> kept;
    for (std::size_t i = 0; i < all->size(); ++i) {
        if (!hidden[i]) kept.push_back((*all)[i]);
    }
    // The same cells are the same references: no conversion needed to find the selection.
    std::optional<std::size_t> found;
    if (const auto selection = core_.currentSelection()) {
        const auto at = std::find_if(kept.begin(), kept.end(), [&](const TesseltSelection& match) {
            return sameCell(match.start, selection->start) && sameCell(match.end, selection->end);
        });
        if (at != kept.end()) found = static_cast<std::size_t>(at - kept.begin());
    }
    const std::size_t count = kept.size();
    std::optional<std::int64_t> selected;
    if (direction != Direction::none && count > 0) {
        const bool back = direction == Direction::backwards;
        const std::size_t index =
            !found ? (back ? 0 : count - 1)
                   : (back ? (*found + 1) % count : (*found + count - 1) % count);
        if (selectAndScroll(kept[index])) selected = static_cast<std::int64_t>(index) + 1;
    } else if (found) {
        selected = static_cast<std::int64_t>(*found) + 1;
    }
    return {selected, static_cast<std::int64_t>(count), core.complete, false};
}

std::vector<bool> TerminalSearch::meetingRanges(const std::vector<TesseltSelection>& matches,
                                                const RowRanges& ranges) const {
    // Matches run from the lowest on the screen upwards, so neither end's row grows with the
    // index and the matches meeting one range form one run of indices. Two binary searches per
    // range find it; converting every match would walk the scrollback from its top each time.
    const TesseltTerminal terminal = core_.terminal();
    bool unconvertible = false;
    const auto row = [&](const TesseltGridRef& ref) -> std::int64_t {
        const auto point = pointOf(terminal, ref, TESSELT_POINT_SCREEN);
        if (!point) unconvertible = true;
        return point ? std::int64_t{point->y} : 0;
    };
    std::vector<bool> hidden(matches.size(), false);
    for (const auto& range : ranges) {
        // Named copies: clang 14 cannot capture structured bindings in the lambdas below.
        const auto first = range.first;
        const auto end = range.second;
        // Below the range: the start is at or past its end. Meeting it or below: the end reaches
        // its first row.
        const std::size_t from =
            prefixEnd(matches.size(), [&](std::size_t i) { return row(matches[i].start) >= end; });
        const std::size_t to =
            prefixEnd(matches.size(), [&](std::size_t i) { return row(matches[i].end) >= first; });
        for (std::size_t i = from; i < to; ++i) hidden[i] = true;
    }
    if (unconvertible) return {};
    return hidden;
}

bool TerminalSearch::selectAndScroll(const TesseltSelection& match) {
    if (!core_.setSelection(&match)) return false;
    const TesseltTerminal terminal = core_.terminal();
    const auto screen = pointOf(terminal, match.start, TESSELT_POINT_SCREEN);
    if (!screen) return true;
    const std::int64_t rows = core_.viewportRowCount();
    if (const auto viewport = pointOf(terminal, match.start, TESSELT_POINT_VIEWPORT)) {
        const std::int64_t v = viewport->y;
        // Comfortably visible: two rows away from either edge.
        if (v >= 2 && v + 2 < rows) return true;
    }
    TesseltViewportScroll request{};
    request.tag = TESSELT_SCROLL_ROW;
    request.value.row =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::int64_t{screen->y} - rows / 2));
    // A refused scroll leaves the selected match where it is, possibly out of view.
    [[maybe_unused]] const bool scrolled = core_.scrollViewport(request);
    return true;
}

std::vector<TerminalSearch::ViewportSpan> TerminalSearch::viewportSpans() {
    return core_.locked([&] { return spansLocked(); });
}

std::vector<TerminalSearch::ViewportSpan> TerminalSearch::viewportSpans(const EngineCore& core) {
    if (&core != &core_) return {};
    return spansLocked();
}

std::vector<TerminalSearch::ViewportSpan> TerminalSearch::spansLocked() {
    if (folds_.foldViewActive() || exclusions_.state().active) return {};
    const std::optional<RowRanges> ranges = exclusions_.excludedOutputRanges();
    if (!ranges || tesselt_search_update(search_) != 0) return {};
    const auto bar = core_.readCoreData<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
    const std::int64_t columns = core_.columnCount();
    const std::int64_t rows = core_.viewportRowCount();
    if (!bar || columns == 0 || rows == 0) return {};

    TesseltSelectionArray probe{nullptr, 0, 0};
    const TesseltResult counted =
        tesselt_search_get(search_, TESSELT_SEARCH_DATA_VIEWPORT_MATCHES, &probe);
    if ((counted != 0 && counted != TESSELT_OUT_OF_SPACE) || probe.len < 1 ||
        probe.len > kViewportMatchLimit)
        return {};
    const auto matches = readMatches(search_, TESSELT_SEARCH_DATA_VIEWPORT_MATCHES, probe.len);
    if (!matches) return {};

    std::vector<ViewportSpan> spans;
    for (const TesseltSelection& match : *matches) {
        if (exclusions_.selectionTouchesExcludedOutput(match, *ranges)) continue;
        // Rows relative to the viewport's top. Converting to viewport points gives the same rows
        // as screen points less the offset without walking the whole scrollback per match; only
        // a start above the viewport does not convert, and then any negative row will do.
        const auto start = pointOf(core_.terminal(), match.start, TESSELT_POINT_VIEWPORT);
        const auto end = pointOf(core_.terminal(), match.end, TESSELT_POINT_VIEWPORT);
        if (!end) continue;
        const std::int64_t first = start ? std::int64_t{start->y} : -1;
        const std::int64_t last = end->y;
        const std::uint16_t startColumn = start ? start->x : 0;
        for (std::int64_t row = std::max<std::int64_t>(first, 0); row <= std::min(last, rows - 1);
             ++row) {
            const std::int64_t from = row == first ? startColumn : 0;
            const std::int64_t to =
                row == last ? std::min<std::int64_t>(end->x + 1, columns) : columns;
            if (from < to) {
                spans.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(from),
                                 static_cast<std::uint16_t>(to)});
            }
            if (spans.size() >= kViewportSpanLimit) return spans;
        }
    }
    return spans;
}

bool TerminalSearch::cancel() {
    return core_.locked(
        [&] { return tesselt_search_set(search_, TESSELT_SEARCH_OPT_NEEDLE, nullptr) == 0; });
}

}  // namespace TermEngine
