// Updates, ticks, selection and viewport matches of a terminal-wide search.
#include "search/TerminalWideSearch.h"

#include <new>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "screen/Screen.h"
#include "search/ContextPages.h"
#include "search/SearchLog.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

constexpr std::string_view slotName(uint32_t key) noexcept {
    return key == 0 ? "primary" : "alternate";
}

void logKeyed(std::string_view message, uint32_t key, Status status) noexcept {
    logMessage(LogLevel::warning, SearchLogScope::terminal, message, EnumName{slotName(key)},
               " err=", status.error());
}

// Works on a text clone of the page taken from allocator. A failed clone or a page of zero rows
// counts as not wrapped, which also keeps rows - 1 from going below zero; refreshViewport then
// stops adding pages instead of failing.
bool lastRowSoftWrapped(const PageList& list, PageNode* node, Allocator& allocator) noexcept {
    Result<PageView> view = list.cloneText(node, allocator);
    if (!view || view->page().rows == 0) return false;
    return view->page().row(static_cast<uint16_t>(view->page().rows - 1)).soft_wrapped();
}

}  // namespace

TerminalWideSearch::TerminalWideSearch(Allocator& allocator) noexcept
    : allocator_(allocator), kept_(allocator), needle_(allocator),
      viewport_(allocator, SearchDirection::forward, &kept_.pageCopies),
      viewportPages_(allocator), listedPages_(allocator), contextScratch_(allocator),
      viewportResults_(kept_.matchBlocks) {}

TerminalWideSearch::~TerminalWideSearch() { clearInner(terminal_ != nullptr); }

void TerminalWideSearch::detach() noexcept {
    // The searches were built over kept_, so they are destroyed before its memory is released.
    for (uint32_t key = 0; key < slotCount; ++key) freeSlot(key, false);
    viewportResults_.clear();
    kept_.release();  // no search can run again
    terminal_ = nullptr;
}

Screen* TerminalWideSearch::screenOf(uint32_t key) const noexcept {
    if (terminal_ == nullptr) return nullptr;
    return key == 0 ? &terminal_->primary() : terminal_->alternate();
}

void TerminalWideSearch::freeSlot(uint32_t key, bool untrackPins) noexcept {
    Slot& slot = slots_[key];
    if (slot.search == nullptr) return;
    // Pins are only untracked on the very screen (and generation) they were placed on.
    const bool live = untrackPins && terminal_ != nullptr && screenOf(key) == slot.screen &&
                      terminal_->generation(key) == slot.generation;
    // A later search may be allocated at this same address. With the old record left in place,
    // reloadActiveArea could take it for one already reloaded and skip its first reload.
    if (lastReload_.search == slot.search) lastReload_ = ActiveReload{};
    slot.search->deinit(live);
    slot.search->~ScreenSearch();
    allocator_.deallocate(slot.search, sizeof(ScreenSearch), alignof(ScreenSearch));
    slot = Slot{};
}

// Leaves needle_ alone, so setNeedle clears or replaces it. Emptying viewportPages_ makes the next
// non-empty listing differ, which has updateViewport fill the window again.
void TerminalWideSearch::clearInner(bool untrackPins) noexcept {
    for (uint32_t key = 0; key < slotCount; ++key) freeSlot(key, untrackPins);
    viewport_.clear();
    viewportPages_.clear();
    viewportResults_.clear();
    viewportStale_ = true;
    activeReloaded_ = false;
    active_ = false;
}

Status TerminalWideSearch::setNeedle(std::string_view needle) noexcept {
    if (needle.empty()) {
        clearInner(true);
        needle_.clear();
        return Status::success();
    }
    if (active_ && sameNeedle(needle, this->needle())) return Status::success();
    // The copy and the trial window take their memory before clearInner drops anything, so a
    // failure in either returns with the old needle and results still in place. The trial window
    // is discarded on return.
    SearchArray<uint8_t> copy(allocator_);
    if (Status s = copy.append(reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
        !s) {
        return s;
    }
    SearchWindow fresh(allocator_, SearchDirection::forward);
    if (Status s = fresh.init(needle); !s) return s;
    clearInner(true);
    needle_ = std::move(copy);
    if (Status s = viewport_.init(needle); !s) return s;  // a copy of the same size fitted
    active_ = true;
    return Status::success();
}

ScreenSearch* TerminalWideSearch::activeSearch() const noexcept {
    return slots_[activeKey_].search;
}

// Reports the least advanced search, relying on the enum order tick < update < complete. With the
// primary complete and the alternate at needsFeed, the answer is update. An active needle without
// searches also gives update, because update() is what creates them.
SearchProgress TerminalWideSearch::progress() const noexcept {
    if (!active_) return SearchProgress::complete;
    bool any = false;
    SearchProgress least = SearchProgress::complete;
    for (const Slot& slot : slots_) {
        if (slot.search == nullptr) continue;
        any = true;
        SearchProgress p = SearchProgress::tick;
        switch (slot.search->state()) {
            case ScreenSearchState::activePending:
            case ScreenSearchState::searchingHistory: p = SearchProgress::tick; break;
            case ScreenSearchState::needsFeed: p = SearchProgress::update; break;
            case ScreenSearchState::complete: p = SearchProgress::complete; break;
        }
        if (p < least) least = p;
    }
    return any ? least : SearchProgress::update;
}

void TerminalWideSearch::dropStaleSlots() noexcept {
    for (uint32_t key = 0; key < slotCount; ++key) {
        const Slot& slot = slots_[key];
        if (slot.search == nullptr) continue;
        // An alternate screen that is gone gives nullptr here, which differs from slot.screen too.
        // The generation catches a replacement whose pointer is unchanged. Pins stay untouched
        // because they belonged to the replaced screen.
        if (screenOf(key) != slot.screen || terminal_->generation(key) != slot.generation) {
            freeSlot(key, false);
        }
    }
}

void TerminalWideSearch::fillSlots() noexcept {
    for (uint32_t key = 0; key < slotCount; ++key) {
        Screen* screen = screenOf(key);
        Slot& slot = slots_[key];
        if (screen == nullptr || slot.search != nullptr) continue;
        void* memory = allocator_.allocate(sizeof(ScreenSearch), alignof(ScreenSearch));
        if (memory == nullptr) {
            logKeyed("error initializing screen search for key=", key, CoreError::outOfMemory);
            continue;
        }
        // Placement new on raw memory: until the slot is filled, the failure path has to run the
        // destructor and deallocate by itself. The slot then stays empty, so the next update tries
        // again.
        auto* search = new (memory) ScreenSearch(allocator_, kept_, *screen);
        if (Status s = search->init(needle()); !s) {
            search->~ScreenSearch();
            allocator_.deallocate(memory, sizeof(ScreenSearch), alignof(ScreenSearch));
            logKeyed("error initializing screen search for key=", key, s);
            continue;
        }
        slot = Slot{search, screen, terminal_->generation(key)};
    }
}

void TerminalWideSearch::update(bool reloadActive) noexcept {
    if (!active_ || terminal_ == nullptr) return;
    // The order matters. activeKey_ picks the search that reloadActiveArea uses, stale slots go
    // before fillSlots so that a replaced screen gets its new search in the same call, and the
    // reload precedes updateViewport, which reads activeReloaded_.
    activeKey_ = terminal_->alternateActive() ? 1 : 0;
    dropStaleSlots();
    fillSlots();
    if (reloadActive) reloadActiveArea();
    updateViewport();
    for (uint32_t key = 0; key < slotCount; ++key) {
        ScreenSearch* search = slots_[key].search;
        if (search == nullptr) continue;
        const ScreenSearchState state = search->state();
        // Searches in activePending or searchingHistory still have steps left for tick, so they
        // are not fed yet.
        if (state != ScreenSearchState::needsFeed && state != ScreenSearchState::complete) continue;
        if (Status s = search->feed(); !s) logKeyed("error feeding screen search key=", key, s);
    }
}

void TerminalWideSearch::reloadActiveArea() noexcept {
    ScreenSearch* search = activeSearch();
    if (search == nullptr) return;
    Screen& screen = search->screen();
    const ActiveReload now{search, terminal_->outputRevision(), screen.pages().changeCounter(),
                           screen.rows(), screen.cols()};
    if (now.search == lastReload_.search && now.output == lastReload_.output &&
        now.changes == lastReload_.changes && now.rows == lastReload_.rows &&
        now.cols == lastReload_.cols) {
        return;
    }
    // Set before the attempt, so that even a failed reload makes updateViewport consider a
    // refresh.
    activeReloaded_ = true;
    if (Status s = search->reloadActive(); !s) {
        logKeyed("error reloading active area for screen key=", activeKey_, s);
        // An empty record holds a null search, which never equals a live one, so the next call
        // tries the reload again.
        lastReload_ = ActiveReload{};
        return;
    }
    lastReload_ = now;
}

void TerminalWideSearch::tick() noexcept {
    if (!active_) return;
    for (uint32_t key = 0; key < slotCount; ++key) {
        ScreenSearch* search = slots_[key].search;
        if (search == nullptr) continue;
        // A failing step is logged and the loop goes on, so one screen's error does not hold up
        // the other.
        if (Status s = search->tickStep(); !s) logKeyed("error ticking screen search key=", key, s);
    }
}

// Lists pages from the viewport's top downwards until the row count is covered. With 24 rows and
// the top pin at row 190 of a 200-row page, the first page covers 10 rows and the following pages,
// counted from their row 0, cover the other 14.
Status TerminalWideSearch::listViewportPages(SearchArray<ViewportPage>& out) const noexcept {
    out.clear();
    PageList& list = terminal_->screen().pages();
    const size_t rows = list.rows();
    if (out.capacity() < rows) {
        // Reserves with slack: 24 rows ask for 24 + 12 + 8 = 44 entries, so a somewhat taller
        // viewport needs no new allocation.
        if (Status s = out.reserve(rows + rows / 2 + 8); !s) return s;
    }
    const Pin top = list.getTopLeft(PointTag::viewport);
    uint64_t remaining = rows;
    uint16_t y = top.y;
    for (PageNode* node = top.node; node != nullptr && remaining > 0; node = node->next) {
        if (Status s = out.push(ViewportPage{node, node->serial}); !s) return s;
        const uint64_t here = node->rows() > y ? node->rows() - y : 0;
        remaining -= here < remaining ? here : remaining;
        y = 0;
    }
    return Status::success();
}

void TerminalWideSearch::updateViewport() noexcept {
    Status listed = listViewportPages(listedPages_);
    if (!listed) {
        logMessage(LogLevel::warning, SearchLogScope::terminal, "error updating viewport search err=",
                   listed.error());
        activeReloaded_ = false;
        return;
    }
    bool same = listedPages_.size() == viewportPages_.size();
    for (size_t i = 0; same && i < listedPages_.size(); ++i) {
        // The serial is compared beside the pointer, so a node that now carries another serial
        // counts as a different page.
        same = listedPages_[i].node == viewportPages_[i].node &&
               listedPages_[i].serial == viewportPages_[i].serial;
    }
    bool refresh = !same;
    if (same && activeReloaded_) {
        // Only when the reloaded active area is what the viewport shows.
        const PageList& list = terminal_->screen().pages();
        // Walks back from the last page to the one holding the active area's first row. With 24
        // rows and a last page of 10, 14 remain, and the page before it becomes activeTop if it
        // has at least 14 rows.
        uint64_t remaining = list.rows();
        PageNode* activeTop = list.last();
        while (activeTop->prev != nullptr && activeTop->rows() < remaining) {
            remaining -= activeTop->rows();
            activeTop = activeTop->prev;
        }
        for (const ViewportPage& page : listedPages_) {
            refresh |= page.node == activeTop || page.node == list.last();
        }
    }
    activeReloaded_ = false;
    // Keeps the new list for the next comparison and hands the old list's storage to listedPages_
    // for reuse.
    std::swap(viewportPages_, listedPages_);
    if (!refresh) return;
    if (Status s = refreshViewport(); !s) {
        logMessage(LogLevel::warning, SearchLogScope::terminal, "error updating viewport search err=",
                   s.error());
    }
    viewportStale_ = true;
}

Status TerminalWideSearch::refreshViewport() noexcept {
    viewport_.clear();
    if (viewportPages_.empty()) return Status::success();
    const PageList& list = terminal_->screen().pages();
    // A match of n bytes that touches the viewport reaches at most n - 1 bytes beyond it, so a
    // 5-byte needle needs 4 bytes of context. The subtraction relies on a non-empty needle;
    // update() gets here only while active_ is set.
    const size_t context = needle_.size() - 1;
    Status s = appendContextAbove(viewport_, list, viewportPages_[0].node, context,
                                  ContextLimit::together, contextScratch_);
    for (size_t i = 0; s && i < viewportPages_.size(); ++i) {
        s = viewport_.append(list, viewportPages_[i].node).status();
    }
    size_t after = 0;
    // Ends at whichever comes first: enough bytes, the last page, or a page whose last row does
    // not wrap into the next.
    for (PageNode* node = viewportPages_.back().node;
         s && after < context && node->next != nullptr &&
         lastRowSoftWrapped(list, node, kept_.pageCopies);
         node = node->next) {
        Result<size_t> added = viewport_.append(list, node->next);
        s = added.status();
        if (added) after += *added;
    }
    // A partly filled window is not kept. Emptying the page list as well makes the next update see
    // a change and try again.
    if (!s) {
        viewport_.clear();
        viewportPages_.clear();
    }
    return s;
}

Result<const MatchList*> TerminalWideSearch::viewportMatches() noexcept {
    if (viewportStale_) {
        viewportResults_.clear();
        while (std::optional<SearchMatch> match = viewport_.next()) {
            // The window has already advanced past earlier matches, so a broken pass cannot simply
            // resume. Everything is emptied, viewportStale_ stays true, and the empty
            // viewportPages_ makes the next update refill the window.
            if (Status s = viewportResults_.add(*match); !s) {
                viewportResults_.clear();
                viewport_.clear();
                viewportPages_.clear();
                return s.error();
            }
        }
        viewportStale_ = false;
    }
    return &viewportResults_;
}

Result<bool> TerminalWideSearch::select(SelectMove move) noexcept {
    // Brings activeKey_ and the slots in line with the terminal before the search is picked,
    // without reloading the active area.
    update(false);
    ScreenSearch* search = activeSearch();
    if (search == nullptr) return false;
    Result<bool> moved = search->select(move);
    if (!moved) return moved.error();
    // The flag inside moved is not passed on: the answer is whether something is selected now,
    // even if the move changed nothing.
    return search->selectedIndex().has_value();
}

bool TerminalWideSearch::selectedInViewport() const noexcept {
    ScreenSearch* search = activeSearch();
    if (search == nullptr || terminal_ == nullptr) return false;
    const std::optional<SearchMatch> match = search->selectedMatch();
    if (!match) return false;
    const PageList& list = terminal_->screen().pages();
    const Pin top = list.getTopLeft(PointTag::viewport);
    uint64_t remaining = list.rows();
    uint16_t y = top.y;
    for (PageNode* node = top.node; node != nullptr && remaining > 0; node = node->next) {
        const uint64_t here = node->rows() > y ? node->rows() - y : 0;
        const uint64_t take = here < remaining ? here : remaining;
        const uint64_t end = y + take;  // rows [y, end) of node are visible
        for (size_t i = 0; i < match->chunkCount; ++i) {
            const MatchChunk& chunk = match->chunks[i];
            // Both row ranges are half-open. With y = 90 in a 100-row page, a chunk of rows [85,
            // 91) counts as visible and one of [85, 90) does not.
            if (chunk.node == node && chunk.firstRow < end && chunk.endRow > y) return true;
        }
        remaining -= take;
        y = 0;
    }
    return false;
}

}  // namespace zaririrovi
