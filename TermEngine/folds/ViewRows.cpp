// View rows: the rows a pane shows through the fold view, their mapping back to screen rows and
// cells, and prompt-to-prompt jumps inside that view.
#include <algorithm>

#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {
namespace {

// The keys of a map visited from the largest down, as a walk that only moves down asks for them.
template <typename Map>
class DescendingKeys {
  public:
    explicit DescendingKeys(const Map& map) : map_(map), above_(map.end()) {}
    // The entry with the largest key at or below n (n never grows between calls), or end().
    typename Map::const_iterator atOrBelow(std::int64_t n) {
        while (above_ != map_.begin() && std::prev(above_)->first > n) --above_;
        return above_ == map_.begin() ? map_.end() : std::prev(above_);
    }

  private:
    const Map& map_;
    // The first entry whose key is above the last n asked for.
    typename Map::const_iterator above_;
};

// Walks the view rows upwards from the bottom screen row, handing each to `take` (bottom first)
// until it answers false or the top is reached. Returns whether the top was reached. Plain rows
// between the plan's entries are handed over in runs, so a walk costs little per row.
template <typename Take>
bool walkViewRowsUp(const RowPlan& plan, std::int64_t total, Take&& take) {
    DescendingKeys hidden(plan.hiddenStretches);
    DescendingKeys folded(plan.foldedSummaries);
    DescendingKeys replaced(plan.replacedCommands);
    std::int64_t n = total - 1;
    while (n >= 0) {
        // The nearest row at or below n where the plan says something.
        std::int64_t special = -1;
        const auto h = hidden.atOrBelow(n);
        const auto f = folded.atOrBelow(n);
        const auto r = replaced.atOrBelow(n);
        if (h != plan.hiddenStretches.end()) special = std::max(special, h->first);
        if (f != plan.foldedSummaries.end()) special = std::max(special, f->first);
        if (r != plan.replacedCommands.end()) special = std::max(special, r->first);
        for (const auto& [first, end] : plan.excludedRanges) {
            if (first <= n && end > first) special = std::max(special, std::min(n, end - 1));
        }
        for (; n > special; --n) {
            if (!take(ViewRow::screen(n))) return false;
        }
        if (n < 0) break;
        const auto excluded =
            std::find_if(plan.excludedRanges.begin(), plan.excludedRanges.end(),
                         [n](const auto& range) { return n >= range.first && n < range.second; });
        if (excluded != plan.excludedRanges.end()) {
            n = excluded->first - 1;
        } else if (h != plan.hiddenStretches.end() && h->first == n) {
            n = h->second - 1;
        } else if (f != plan.foldedSummaries.end() && f->first == n) {
            const CommandBlock& block = f->second;
            if (!take(ViewRow::summary(block.promptRow, block.outputEnd - block.outputStart + 1)))
                return false;
            n = block.outputStart - 1;
        } else {
            for (std::int64_t k = r->second.lines - 1; k >= 0; --k) {
                if (!take(ViewRow::command(r->second.block.promptRow, k))) return false;
            }
            n = r->second.block.promptRow - 1;
        }
    }
    return true;
}

std::vector<ViewRow> blankRows(std::int64_t count) {
    return std::vector<ViewRow>(static_cast<std::size_t>(std::max<std::int64_t>(0, count)),
                                ViewRow::empty());
}

}  // namespace

std::vector<ViewRow> CommandFolds::viewRows(std::int64_t count) {
    count = std::max<std::int64_t>(0, count);
    rescanCommandBlocks();
    const std::int64_t viewportRows = core_.viewportRowCount();
    if (exclusions_.state().active && exclusions_.state().needsReview)
        return blankRows(std::min(count, viewportRows));
    const std::optional<RowPlan> plan = currentRowPlan();
    if (!plan) return blankRows(std::min(count, viewportRows));

    const std::int64_t wanted = state_.scrollFromBottom + count;
    std::vector<ViewRow> collected;
    collected.reserve(static_cast<std::size_t>(std::min<std::int64_t>(wanted, 4096)));
    walkViewRowsUp(*plan, core_.totalRows(), [&](const ViewRow& row) {
        collected.push_back(row);
        return static_cast<std::int64_t>(collected.size()) < wanted;
    });
    const auto n = static_cast<std::int64_t>(collected.size());
    if (n < wanted) state_.scrollFromBottom = std::max<std::int64_t>(0, n - count);
    std::reverse(collected.begin(), collected.end());
    const std::int64_t h = std::min(std::max<std::int64_t>(0, n - count), state_.scrollFromBottom);
    const std::int64_t from = std::max<std::int64_t>(0, n - h - count);
    return {collected.begin() + from, collected.begin() + (n - h)};
}

std::vector<ViewRow> CommandFolds::visibleViewRows(std::int64_t count) {
    if (!exclusions_.state().active) return viewRows(count);
    if (exclusions_.state().needsReview || core_.alternateScreenActive()) {
        return blankRows(std::min<std::int64_t>(count, core_.viewportRowCount()));
    }
    const std::int64_t inset =
        std::max<std::int64_t>(0, std::min(count - 1, exclusions_.state().topInsetRows));
    if (inset == 0) return viewRows(count);
    std::vector<ViewRow> rows = blankRows(inset);
    const std::vector<ViewRow> below = viewRows(count - inset);
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

std::optional<std::int64_t> CommandFolds::screenRowOfViewRow(std::int64_t viewRow) {
    if (!foldViewActive()) {
        const auto ref = gridRef(0, viewRow);
        if (!ref) return std::nullopt;
        TesseltPointCoordinate point{};
        if (tesselt_terminal_grid_ref_point(core_.terminal(), &*ref, TESSELT_POINT_SCREEN,
                                            &point) != 0)
            return std::nullopt;
        return static_cast<std::int64_t>(point.y);
    }
    if (viewRow < 0 || viewRow >= static_cast<std::int64_t>(state_.visible.size()))
        return std::nullopt;
    const ViewRow& row = state_.visible[static_cast<std::size_t>(viewRow)];
    if (row.kind == ViewRow::Kind::row || row.kind == ViewRow::Kind::command) return row.first;
    return std::nullopt;
}

std::optional<std::int64_t> CommandFolds::summaryPromptRow(std::int64_t viewRow) const {
    if (!foldViewActive() || viewRow < 0 ||
        viewRow >= static_cast<std::int64_t>(state_.visible.size())) {
        return std::nullopt;
    }
    const ViewRow& row = state_.visible[static_cast<std::size_t>(viewRow)];
    if (row.kind != ViewRow::Kind::summary) return std::nullopt;
    return row.first;
}

std::optional<TesseltGridRef> CommandFolds::gridRef(std::int64_t column, std::int64_t viewRow) {
    if (column < 0 || viewRow < 0) return std::nullopt;
    TesseltPoint point{};
    point.value.coordinate.x = static_cast<std::uint16_t>(std::min<std::int64_t>(column, 65535));
    if (!foldViewActive()) {
        point.tag = TESSELT_POINT_VIEWPORT;
        point.value.coordinate.y =
            static_cast<std::uint32_t>(std::min<std::int64_t>(viewRow, UINT32_MAX));
    } else {
        if (viewRow >= static_cast<std::int64_t>(state_.visible.size())) return std::nullopt;
        const ViewRow& row = state_.visible[static_cast<std::size_t>(viewRow)];
        if (row.kind != ViewRow::Kind::row) return std::nullopt;
        point.tag = TESSELT_POINT_SCREEN;
        point.value.coordinate.y = static_cast<std::uint32_t>(row.first);
    }
    TesseltGridRef ref{};
    if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0) return std::nullopt;
    if (!exclusions_.screenRowVisibleThroughExclusions(ref)) return std::nullopt;
    return ref;
}

bool CommandFolds::isFoldSummary(std::int64_t viewRow) const {
    return core_.locked([&] { return summaryPromptRow(viewRow).has_value(); });
}

bool CommandFolds::jumpToPrompt(std::int64_t delta) {
    return core_.locked([&] {
        if (!foldViewActive()) {
            TesseltViewportScroll request{};
            request.tag = TESSELT_SCROLL_PROMPT;
            request.value.delta = delta;
            return core_.scrollViewport(request);
        }
        rescanCommandBlocks();
        if (exclusions_.state().active && exclusions_.state().needsReview) return false;
        const std::optional<RowPlan> plan = currentRowPlan();
        if (!plan) return false;
        // Offsets from the bottom view row (0) upwards. The view row at the top of the viewport
        // is `topOffset` rows above the bottom (or the first view row when fewer exist); the
        // walk stops as soon as the target prompt is known.
        const std::int64_t viewportRows = core_.viewportRowCount();
        const std::int64_t topOffset = viewportRows + state_.scrollFromBottom - 1;
        std::vector<std::int64_t> prompts;  // ascending offsets
        std::int64_t offset = 0;
        // Screen rows come downwards-descending: the blocks are followed from the last one.
        auto block = state_.blocks.rbegin();
        const bool reachedTop = walkViewRowsUp(*plan, core_.totalRows(), [&](const ViewRow& row) {
            if (delta < 0 ? (!prompts.empty() && prompts.back() > topOffset)
                          : (offset >= topOffset && !prompts.empty())) {
                return false;
            }
            if (row.kind == ViewRow::Kind::row) {
                while (block != state_.blocks.rend() && block->promptRow > row.first) ++block;
                if (block != state_.blocks.rend() && block->promptRow == row.first)
                    prompts.push_back(offset);
            }
            ++offset;
            return true;
        });
        if (prompts.empty()) return false;
        const std::int64_t top = reachedTop ? std::min(topOffset, offset - 1) : topOffset;
        std::int64_t target = 0;
        if (delta < 0) {
            const auto above = std::upper_bound(prompts.begin(), prompts.end(), top);
            target = above != prompts.end() ? *above : prompts.back();
        } else {
            const auto below = std::lower_bound(prompts.begin(), prompts.end(), top);
            target = below != prompts.begin() ? *(below - 1) : prompts.front();
        }
        state_.scrollFromBottom = std::max<std::int64_t>(0, target - viewportRows + 1);
        return true;
    });
}

}  // namespace TermEngine
