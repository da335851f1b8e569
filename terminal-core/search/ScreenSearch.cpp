// Active-area reloads, incremental history search, pruning and selection of one screen.
#include "search/ScreenSearch.h"

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "screen/Screen.h"
#include "search/ContextPages.h"
#include "search/SearchLog.h"

namespace zaririrovi {

// The two windows read in opposite directions: the active one forward from the top page down, the
// history one in reverse, page by page into older text. Both share kept.pageCopies and both match
// lists share kept.matchBlocks, as do the temporary window and list of extendHistory.
ScreenSearch::ScreenSearch(Allocator& allocator, KeptSearchMemory& kept, Screen& screen) noexcept
    : allocator_(allocator), kept_(kept), screen_(&screen), needle_(allocator),
      activeWindow_(allocator, SearchDirection::forward, &kept.pageCopies),
      historyWindow_(allocator, SearchDirection::reverse, &kept.pageCopies),
      history_(kept.matchBlocks), active_(kept.matchBlocks), contextScratch_(allocator) {}

PageList& ScreenSearch::pages() const noexcept { return screen_->pages(); }

bool ScreenSearch::resized() const noexcept {
    return screen_->rows() != rows_ || screen_->cols() != cols_;
}

// A failure at any step ends in deinit, so no half-built search keeps pins or matches.
Status ScreenSearch::init(std::string_view needle) noexcept {
    // The size is recorded before reloadActive runs, because that calls applyResizeRule, which
    // would otherwise see a resize and call init again.
    rows_ = screen_->rows();
    cols_ = screen_->cols();
    prunedAtChange_ = pages().changeCounter();
    state_ = ScreenSearchState::activePending;
    needle_.clear();
    Status made = needle_.append(reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
    if (made) made = activeWindow_.init(needle);
    if (made) made = reloadActive();
    if (!made) deinit(true);
    return made;
}

// With untrackPins false the pin pointers are forgotten without touching the page list. The needle
// is kept in either case, and a second call is harmless because the pointers are null by then.
void ScreenSearch::deinit(bool untrackPins) noexcept {
    if (untrackPins) {
        if (feedPin_ != nullptr) pages().untrackPin(feedPin_);
        if (startPin_ != nullptr) pages().untrackPin(startPin_);
        if (selected_) {
            pages().untrackPin(selected_->start);
            pages().untrackPin(selected_->end);
        }
    }
    feedPin_ = startPin_ = nullptr;
    selected_.reset();
    historyPresent_ = false;
    activeWindow_.clear();
    historyWindow_.clear();
    history_.clear();
    active_.clear();
}

// A changed row or column count discards all results, the selection included, and starts again
// with the same needle.
Status ScreenSearch::applyResizeRule() noexcept {
    if (!resized()) return Status::success();
    // init clears needle_ before appending its argument, so a view of needle_ itself would be
    // lost; the copy is made first, and if it fails the old search is still intact.
    SearchArray<uint8_t> needle(allocator_);
    if (Status s = needle.append(needle_.data(), needle_.size()); !s) return s;
    deinit(true);
    return init({reinterpret_cast<const char*>(needle.data()), needle.size()});
}

// Index 0 is the newest match and higher indexes are older. active_ is stored top to bottom and so
// is read backwards, while history_ already runs newest first. With 3 active matches, index 0 is
// active_.at(2), index 2 is active_.at(0) and index 3 is history_.at(0). The index must be below
// total().
SearchMatch ScreenSearch::match(uint64_t index) const noexcept {
    const uint64_t activeCount = active_.size();
    return index < activeCount ? active_.at(activeCount - 1 - index)
                               : history_.at(index - activeCount);
}

std::optional<uint64_t> ScreenSearch::selectedIndex() const noexcept {
    if (!selected_) return std::nullopt;
    return selected_->index;
}

std::optional<SearchMatch> ScreenSearch::selectedMatch() const noexcept {
    if (!selected_ || selected_->index >= total()) return std::nullopt;
    return match(selected_->index);
}

// A chunk is stale once its node's serial differs from the one recorded with the match; one stale
// chunk makes the whole match dead.
bool ScreenSearch::pagesLive(const SearchMatch& match) noexcept {
    for (size_t i = 0; i < match.chunkCount; ++i) {
        if (match.chunks[i].node->serial != match.chunks[i].serial) return false;
    }
    return true;
}

// Walks up from the last page until the area's rows are covered. For 24 rows over a last page of
// 10 and one of 30 above it, 14 rows remain at the upper page, so it is the top node and *row is
// 30 - 14 = 16. If the pages run out first, *row is 0.
PageNode* ScreenSearch::activeTopNode(uint16_t* row) const noexcept {
    uint64_t remaining = pages().rows();
    PageNode* node = pages().last();
    while (node->prev != nullptr && node->rows() < remaining) {
        remaining -= node->rows();
        node = node->prev;
    }
    if (row != nullptr) {
        *row = node->rows() >= remaining ? static_cast<uint16_t>(node->rows() - remaining) : 0;
    }
    return node;
}

void ScreenSearch::clearSelection() noexcept {
    if (!selected_) return;
    pages().untrackPin(selected_->start);
    pages().untrackPin(selected_->end);
    selected_.reset();
}

void ScreenSearch::reselect(SelectMove move) noexcept {
    Result<bool> moved = select(move);
    if (!moved) {
        logMessage(LogLevel::info, SearchLogScope::screen,
                   "reload failed to reset search selection err=", moved.error());
    }
}

Status ScreenSearch::loadActiveWindow() noexcept {
    activeWindow_.clear();
    contextScratch_.clear();
    if (needle_.empty()) return Status::success();
    PageList& list = pages();
    PageNode* top = activeTopNode();
    // A match that begins above the area belongs to the history search when there is one, so
    // only a screen without scrollback needs the pages above read too.
    Status loaded = Status::success();
    if (screen_->noScrollback) {
        loaded = appendContextAbove(activeWindow_, list, top, needle_.size() - 1,
                                    ContextLimit::onePage, contextScratch_);
    }
    // Pages go in whole, so rows of the top page above the area are searched here too. This fits
    // the history side, which leaves out matches beginning on that page.
    for (PageNode* node = top; loaded && node != nullptr; node = node->next) {
        loaded = activeWindow_.append(list, node).status();
    }
    if (!loaded) activeWindow_.clear();
    return loaded;
}

Status ScreenSearch::collectActive() noexcept {
    active_.clear();
    while (std::optional<SearchMatch> found = activeWindow_.next()) {
        // With a history search, a match that begins on a context page is the history's.
        bool onContext = false;
        for (PageNode* node : contextScratch_) onContext |= node == found->first().node;
        if (onContext && !screen_->noScrollback) continue;
        if (Status s = active_.add(*found); !s) return s;
    }
    return Status::success();
}

// Removes matches that lie wholly above the area; one that begins above and ends inside stays.
// endRow is exclusive: with topRow 16, a match with endRow 16 ends on row 15 and goes, one with
// endRow 17 stays.
void ScreenSearch::dropActiveAboveArea() noexcept {
    uint16_t topRow = 0;
    PageNode* top = activeTopNode(&topRow);
    active_.retain([&](size_t, const SearchMatch& m) {
        const MatchChunk& last = m.last();
        for (PageNode* node : contextScratch_) {
            if (node == last.node) return false;
        }
        return !(last.node == top && last.endRow - 1 < topRow);
    });
}

// Needs both pins to be set. The selection is tested before history_ is cleared, and is dropped
// only if it pointed into the history.
void ScreenSearch::dropHistory() noexcept {
    pages().untrackPin(feedPin_);
    pages().untrackPin(startPin_);
    feedPin_ = startPin_ = nullptr;
    historyWindow_.clear();
    if (selected_ && selected_->index >= active_.size()) clearSelection();
    history_.clear();
    historyPresent_ = false;
}

// Moves the border between history and active results down to the new top page, searching only the
// pages from the old border to it. If the old border page is gone, the history is dropped and
// reloadActive creates a fresh one.
Status ScreenSearch::extendHistory(PageNode* top) noexcept {
    if (startPin_->garbage) {
        dropHistory();
        return Status::success();
    }
    if (startPin_->node == top) return Status::success();
    PageList& list = pages();
    SearchWindow between(allocator_, SearchDirection::forward, &kept_.pageCopies);
    if (Status s = between.init(needle()); !s) return s;
    for (PageNode* node = startPin_->node; node != nullptr; node = node->next) {
        if (Result<size_t> added = between.append(list, node); !added) return added.status();
        // The new top page is read as well, so that a match beginning above and running into it is
        // found; those beginning on it are skipped below as active ones.
        if (node == top) break;
    }
    MatchList found(kept_.matchBlocks);
    while (std::optional<SearchMatch> m = between.next()) {
        if (m->first().node == top) continue;
        if (Status s = found.add(*m); !s) return s;
    }
    const size_t count = found.size();
    // The matches were found top to bottom but history_ runs newest first, so they go in front in
    // reverse order.
    if (Status s = history_.prependReversed(found); !s) return s;
    *startPin_ = Pin{top, 0, 0, false};
    // active_ still holds the matches from before the reload, so this test and the shifted index
    // both use the old active count; reloadActive converts to the new count afterwards.
    if (selected_ && selected_->index >= active_.size()) selected_->index += count;
    return Status::success();
}

// The window starts with the top page itself, so matches that begin in older pages and end on it
// can be found. feedPin_ marks the last page fed and startPin_ the border to the active results;
// historyPresent_ is set only when both are tracked.
Status ScreenSearch::createHistory(PageNode* top) noexcept {
    PageList& list = pages();
    historyWindow_.clear();
    if (Status s = historyWindow_.init(needle()); !s) return s;
    if (Result<size_t> added = historyWindow_.append(list, top); !added) return added.status();
    Result<Pin*> feed = list.trackPin(Pin{top, static_cast<uint16_t>(top->rows() - 1),
                                          static_cast<uint16_t>(top->cols() - 1), false});
    if (!feed) return feed.status();
    Result<Pin*> start = list.trackPin(Pin{top, 0, 0, false});
    if (!start) {
        list.untrackPin(*feed);
        return start.status();
    }
    feedPin_ = *feed;
    startPin_ = *start;
    historyPresent_ = true;
    return Status::success();
}

// The order matters: the history is extended while active_ still has its old contents, then
// active_ is refilled, and only then is the selection's index adjusted to the new lists.
Status ScreenSearch::reloadActive() noexcept {
    if (Status s = applyResizeRule(); !s) return s;
    // 1. A selection whose text is gone is dropped (an active one is replaced at the end).
    bool reselectNext = false;
    if (selected_) {
        if (selected_->index >= active_.size()) {
            if (!pagesLive(history_.at(selected_->index - active_.size()))) clearSelection();
        } else if (selected_->start->garbage || selected_->end->garbage) {
            clearSelection();
            reselectNext = true;
        }
    }
    const bool activeSelected = selected_ && selected_->index < active_.size();
    const uint64_t oldActiveCount = active_.size();

    Status loaded = loadActiveWindow();
    if (loaded && !needle_.empty() && !screen_->noScrollback) {
        PageNode* top = activeTopNode();
        if (historyPresent_) loaded = extendHistory(top);
        if (loaded && !historyPresent_) loaded = createHistory(top);
    }
    if (loaded) loaded = collectActive();
    if (!loaded) {
        // The selection is cleared before reselect because select calls reloadActive again; with
        // nothing selected, that inner reload has nothing to restore and the recursion ends.
        if (activeSelected) {
            clearSelection();
            reselect(SelectMove::previous);
        }
        if (reselectNext) reselect(SelectMove::next);
        return loaded;
    }
    if (state_ == ScreenSearchState::activePending) state_ = ScreenSearchState::searchingHistory;
    if (screen_->noScrollback) dropActiveAboveArea();

    // 8. The selection follows its match into the new results.
    if (activeSelected) {
        std::optional<uint64_t> found;
        for (size_t j = 0; j < active_.size() && !found; ++j) {
            const SearchMatch m = active_.at(j);
            if (selected_->start->samePosition(Pin{m.first().node, m.first().firstRow, m.startX}) &&
                selected_->end->samePosition(Pin{m.last().node,
                                                 static_cast<uint16_t>(m.last().endRow - 1),
                                                 m.endX})) {
                // Converts a list position to a selection index: with 4 matches, j = 1 gives index
                // 2, which match() maps back to active_.at(1).
                found = active_.size() - 1 - j;
            }
        }
        if (found) {
            selected_->index = *found;
        } else {
            clearSelection();
            reselect(SelectMove::previous);
        }
    } else if (selected_) {
        // Keeps the same history entry under the new active count. Say index 4 with 3 old active
        // matches (history entry 1): extendHistory put 2 in front, making it 6, and with 5 active
        // matches now it becomes 6 - 3 + 5 = 8, history entry 3.
        selected_->index = selected_->index - oldActiveCount + active_.size();
    }
    if (reselectNext) reselect(SelectMove::next);
    return Status::success();
}

Status ScreenSearch::collectHistory() noexcept {
    while (std::optional<SearchMatch> found = historyWindow_.next()) {
        // Matches on the active search's page, or read from a page since discarded, are not
        // the history's.
        if (found->first().node == startPin_->node || !pagesLive(*found)) continue;
        if (Status s = history_.add(*found); !s) return s;
    }
    return Status::success();
}

// Works only on text already in the window. Once that is used up the state becomes needsFeed, and
// further ticks do nothing until feed() supplies pages or ends the search.
Status ScreenSearch::tickStep() noexcept {
    switch (state_) {
        case ScreenSearchState::activePending:
            // The reload that ends init already collected the active matches.
            state_ = ScreenSearchState::searchingHistory;
            return Status::success();
        case ScreenSearchState::searchingHistory:
            if (!historyPresent_) {
                state_ = ScreenSearchState::complete;
                return Status::success();
            }
            if (Status s = collectHistory(); !s) return s;
            state_ = ScreenSearchState::needsFeed;
            return Status::success();
        case ScreenSearchState::needsFeed:
        case ScreenSearchState::complete:
            return Status::success();
    }
    return Status::success();
}

Status ScreenSearch::feed() noexcept {
    if (Status s = applyResizeRule(); !s) return s;
    if (!historyPresent_) {
        state_ = ScreenSearchState::complete;
        return Status::success();
    }
    if (feedPin_->garbage) {
        state_ = ScreenSearchState::complete;
        pruneHistory();
        return Status::success();
    }
    PageList& list = pages();
    size_t added = 0;
    bool any = false;
    // One page may hold less text than the needle, or none, so pages are added until at least a
    // needle's length has come in. For a 5-byte needle, pages giving 0, 3 and 4 bytes are all read
    // in one call. The pin moves after each successful append, so a later failure does not make
    // the next call read a page twice.
    for (PageNode* node = feedPin_->node->prev; node != nullptr && added < needle_.size();
         node = node->prev) {
        Result<size_t> bytes = historyWindow_.append(list, node);
        if (!bytes) return bytes.status();
        added += *bytes;
        any = true;
        *feedPin_ = Pin{node, static_cast<uint16_t>(node->rows() - 1),
                        static_cast<uint16_t>(node->cols() - 1), false};
    }
    if (any) {
        state_ = ScreenSearchState::searchingHistory;
    } else {
        state_ = ScreenSearchState::complete;
        pruneHistory();
    }
    return Status::success();
}

// Removes history matches whose pages are gone, and does nothing if the page list's change counter
// has not moved since the last pass.
void ScreenSearch::pruneHistory() noexcept {
    const uint64_t change = pages().changeCounter();
    if (change == prunedAtChange_) return;
    prunedAtChange_ = change;
    const uint64_t activeCount = active_.size();
    std::optional<uint64_t> selectedHistory;
    if (selected_ && selected_->index >= activeCount) selectedHistory = selected_->index - activeCount;
    bool selectionLost = false;
    uint64_t removedBefore = 0;
    history_.retain([&](size_t i, const SearchMatch& m) {
        if (pagesLive(m)) return true;
        if (selectedHistory) {
            if (i == *selectedHistory) selectionLost = true;
            // Each removed match that was newer than the selected one shifts it down by one: with
            // history entry 5 selected and entries 1 and 3 removed, the index drops by 2.
            if (i < *selectedHistory) ++removedBefore;
        }
        return false;
    });
    if (selectionLost) {
        clearSelection();
    } else if (selectedHistory) {
        selected_->index -= removedBefore;
    }
}

// Returns false when there are no matches. The reload and the prune come first, since both can
// change the lists and the selected index that the move starts from.
Result<bool> ScreenSearch::select(SelectMove move) noexcept {
    if (Status s = applyResizeRule(); !s) return s.error();
    if (Status s = reloadActive(); !s) return s.error();
    pruneHistory();
    const uint64_t count = total();
    if (count == 0) return false;
    uint64_t index = 0;
    // next goes towards newer matches (lower indexes), previous towards older ones, and both wrap.
    // With 5 matches, next goes from 2 to 1 and from 0 to 4; previous goes from 4 to 0. With
    // nothing selected, next takes the oldest and previous the newest.
    if (move == SelectMove::next) {
        index = !selected_ ? count - 1 : (selected_->index == 0 ? count - 1 : selected_->index - 1);
    } else {
        index = !selected_ ? 0 : (selected_->index + 1 >= count ? 0 : selected_->index + 1);
    }
    const SearchMatch m = match(index);
    PageList& list = pages();
    Result<Pin*> start = list.trackPin(Pin{m.first().node, m.first().firstRow, m.startX, false});
    if (!start) return start.error();
    Result<Pin*> end = list.trackPin(
        Pin{m.last().node, static_cast<uint16_t>(m.last().endRow - 1), m.endX, false});
    if (!end) {
        list.untrackPin(*start);
        return end.error();
    }
    // The old selection is released only after both new pins are tracked, so a tracking failure
    // leaves it in place.
    clearSelection();
    selected_ = Selected{index, *start, *end};
    return true;
}

}  // namespace zaririrovi
