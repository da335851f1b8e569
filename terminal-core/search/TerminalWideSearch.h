// The search a host runs over one terminal: one needle, a ScreenSearch per screen the terminal
// has, the matches under the viewport, and the selected match of the active screen.
//
// Driven in small steps by the host: update, tick, read progress, repeat. Screen searches
// appear at the first update after a needle is set and follow the terminal's screens: one whose
// screen was replaced (another generation) is dropped without touching its pins.
// Invariants: active() exactly when a needle is set; a present slot's search belongs to the
// screen and generation recorded beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "search/KeptSearchMemory.h"
#include "search/ScreenSearch.h"
#include "search/SearchArray.h"
#include "search/SearchMatch.h"
#include "search/SearchWindow.h"

namespace zaririrovi {

class Terminal;
class Screen;

// How far a search has come: tick again, feed the history (update), or complete.
enum class SearchProgress : int32_t { tick = 0, update = 1, complete = 2 };

class TerminalWideSearch final {
  public:
    static constexpr uint32_t slotCount = 2;

    explicit TerminalWideSearch(Allocator& allocator) noexcept;
    ~TerminalWideSearch();

    TerminalWideSearch(const TerminalWideSearch&) = delete;
    TerminalWideSearch& operator=(const TerminalWideSearch&) = delete;

    void attach(Terminal& terminal) noexcept { terminal_ = &terminal; }
    // The terminal is going away: forget it (and every screen search) without touching it.
    void detach() noexcept;
    Terminal* terminal() const noexcept { return terminal_; }

    // An empty needle clears the search. A needle equal to the current one after folding ASCII
    // letters changes nothing. OutOfMemory keeps the previous needle and results.
    Status setNeedle(std::string_view needle) noexcept;
    bool active() const noexcept { return active_; }
    std::string_view needle() const noexcept {
        return {reinterpret_cast<const char*>(needle_.data()), needle_.size()};
    }

    // Follows the terminal's screens, optionally reloads the active area, refreshes the
    // viewport window and feeds the history. Failures are logged; the search goes on.
    void update(bool reloadActive) noexcept;
    // One state-machine step per screen search, primary first.
    void tick() noexcept;
    SearchProgress progress() const noexcept;

    // The active screen's search, when it has one.
    ScreenSearch* activeSearch() const noexcept;
    // Moves the selection on the active screen: false when nothing is selected afterwards or
    // the active screen has no search.
    Result<bool> select(SelectMove move) noexcept;
    // Whether a viewport row shares a page and row range with a chunk of the selected match.
    bool selectedInViewport() const noexcept;

    // The viewport matches, rebuilt when stale. OutOfMemory leaves none (and the viewport is
    // read again at the next update).
    Result<const MatchList*> viewportMatches() noexcept;

    bool noScroll = false;

  private:
    struct Slot {
        ScreenSearch* search = nullptr;
        Screen* screen = nullptr;
        uint64_t generation = 0;
    };
    // What the active area was read from at its last reload.
    struct ActiveReload {
        ScreenSearch* search = nullptr;
        uint64_t output = 0;
        uint64_t changes = 0;
        uint16_t rows = 0;
        uint16_t cols = 0;
    };
    struct ViewportPage {
        PageNode* node;
        uint64_t serial;
    };

    Screen* screenOf(uint32_t key) const noexcept;
    void freeSlot(uint32_t key, bool untrackPins) noexcept;
    void clearInner(bool untrackPins) noexcept;
    void dropStaleSlots() noexcept;
    void fillSlots() noexcept;
    // Reloads the active screen's area unless nothing was written or reshaped since the last.
    void reloadActiveArea() noexcept;
    void updateViewport() noexcept;
    Status listViewportPages(SearchArray<ViewportPage>& out) const noexcept;
    Status refreshViewport() noexcept;

    Allocator& allocator_;
    KeptSearchMemory kept_;
    Terminal* terminal_ = nullptr;
    bool active_ = false;
    SearchArray<uint8_t> needle_;
    SearchWindow viewport_;
    SearchArray<ViewportPage> viewportPages_;
    SearchArray<ViewportPage> listedPages_;
    SearchArray<PageNode*> contextScratch_;
    bool activeReloaded_ = false;
    ActiveReload lastReload_;
    Slot slots_[slotCount];
    MatchList viewportResults_;
    bool viewportStale_ = true;
    uint32_t activeKey_ = 0;
};

}  // namespace zaririrovi
