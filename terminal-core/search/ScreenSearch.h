// Every occurrence of one needle on one screen, kept current while the screen changes.
//
// The active area (the last screen-height rows, which programs still rewrite) is searched again
// in full on every reload; the history above it is searched once, from the active area upward,
// a feed at a time, so a long scrollback never stalls the terminal. Results hold page nodes and
// serials; only the selected match is tracked by two pins.
//
// Combined index: i < active count names active result (active count - 1 - i), else history
// result (i - active count). Index 0 is the lowest match on the screen; indices grow upward.
// Invariants: history results are newest first, active results top to bottom; a present
// selection has both pins tracked on this screen's page list.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "search/KeptSearchMemory.h"
#include "search/SearchArray.h"
#include "search/SearchMatch.h"
#include "search/SearchWindow.h"

namespace zaririrovi {

class Screen;
class PageList;
struct Pin;

enum class ScreenSearchState : uint8_t {
    activePending = 0,
    searchingHistory = 1,
    needsFeed = 2,
    complete = 3,
};

enum class SelectMove : uint8_t { next, previous };

class ScreenSearch final {
  public:
    // Match lists and page copies come from kept (owned by the caller), the rest from allocator.
    ScreenSearch(Allocator& allocator, KeptSearchMemory& kept, Screen& screen) noexcept;
    ~ScreenSearch() { deinit(false); }

    ScreenSearch(const ScreenSearch&) = delete;
    ScreenSearch& operator=(const ScreenSearch&) = delete;

    // Records the screen's size, makes the active window and reloads the active area. An error
    // frees everything made.
    Status init(std::string_view needle) noexcept;
    // Frees windows and results; with untrackPins (the screen still exists) the pins too.
    void deinit(bool untrackPins) noexcept;

    Status reloadActive() noexcept;
    // One step of the state machine.
    Status tickStep() noexcept;
    // More history pages for a search in state needsFeed or complete.
    Status feed() noexcept;
    // Drops history results whose pages are gone. Pages only go when the page list changes
    // shape, so nothing is walked while its change counter stands where the last prune saw it.
    void pruneHistory() noexcept;
    // Moves the selection; true when it changed.
    Result<bool> select(SelectMove move) noexcept;

    ScreenSearchState state() const noexcept { return state_; }
    Screen& screen() const noexcept { return *screen_; }
    uint64_t total() const noexcept { return active_.size() + history_.size(); }
    SearchMatch match(uint64_t index) const noexcept;
    std::optional<uint64_t> selectedIndex() const noexcept;
    std::optional<SearchMatch> selectedMatch() const noexcept;
    bool hasHistorySearch() const noexcept { return historyPresent_; }

  private:
    struct Selected {
        uint64_t index = 0;
        Pin* start = nullptr;
        Pin* end = nullptr;
    };

    PageList& pages() const noexcept;
    bool resized() const noexcept;
    // Rebuilds from scratch with the same needle when the screen's size changed.
    Status applyResizeRule() noexcept;
    std::string_view needle() const noexcept {
        return {reinterpret_cast<const char*>(needle_.data()), needle_.size()};
    }
    PageNode* activeTopNode(uint16_t* row = nullptr) const noexcept;
    Status loadActiveWindow() noexcept;
    Status extendHistory(PageNode* activeTop) noexcept;
    Status createHistory(PageNode* activeTop) noexcept;
    void dropHistory() noexcept;
    Status collectActive() noexcept;
    Status collectHistory() noexcept;
    void dropActiveAboveArea() noexcept;
    void clearSelection() noexcept;
    void reselect(SelectMove move) noexcept;
    // True when every chunk's page still holds the content the match was read from.
    static bool pagesLive(const SearchMatch& match) noexcept;

    Allocator& allocator_;
    KeptSearchMemory& kept_;
    Screen* screen_;
    SearchArray<uint8_t> needle_;
    SearchWindow activeWindow_;
    SearchWindow historyWindow_;
    bool historyPresent_ = false;
    Pin* feedPin_ = nullptr;
    Pin* startPin_ = nullptr;
    std::optional<Selected> selected_;
    MatchList history_;  // newest first
    MatchList active_;   // top to bottom
    SearchArray<PageNode*> contextScratch_;
    uint16_t rows_ = 0;
    uint16_t cols_ = 0;
    uint64_t prunedAtChange_ = 0;  // the page list's change counter at the last prune
    ScreenSearchState state_ = ScreenSearchState::activePending;
};

}  // namespace zaririrovi
