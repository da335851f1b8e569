// The model behind the command timeline panel: the recent history, the user's filter, the lane
// layout built from both, the visible window and zoom, the lane scroll, the selection, the hovered
// command, a one-line status and the lane titles; and the panel's commands (reload, fit, zoom,
// jump to a pane, copy as a replay script, save to the library).
// Main thread only; the history read of reload() alone runs on a thread of its own, and its result
// comes back through the main queue. Dates are seconds since 2001-01-01 UTC.
// Invariants: laneTitles() has one title per lane of timeline(); setting the selected range
// clears the selected item and the other way round; laneScroll() is never negative.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OmbryLibrary/history/HistoryFilter.h"
#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/timeline/Timeline.h"
#include "OmbryLibrary/timeline/TimelineDates.h"
#include "OmbryLibrary/timeline/TimelinePanes.h"

namespace OmbryLibrary {

class TimelineState final : public std::enable_shared_from_this<TimelineState> {
  public:
    static constexpr std::int64_t reloadLimit = 100'000;
    static constexpr double staleAfter = 3;         // seconds between automatic reloads
    static constexpr double initialWindow = 3'600;  // seconds shown before creation
    static constexpr double initialSecondsPerPoint = 6;
    static constexpr double recentWidth = 700;      // the plot width a reload zooms to
    static constexpr double recentShortest = 60;    // seconds
    static constexpr double recentLongest = 3'600;  // seconds
    static constexpr double recentSpare = 1.05;
    static constexpr double fitShortest = 10;    // seconds
    static constexpr double fitNarrowest = 100;  // points
    static constexpr double fitSpare = 1.04;
    static constexpr double fitLead = 0.02;
    static constexpr double zoomFinest = 0.002;     // seconds per point
    static constexpr double zoomCoarsest = 25'920;  // seconds per point
    static constexpr std::size_t folderFacets = 30;
    static constexpr std::size_t titleCharacters = 36;

    struct Texts {
        static constexpr const char* paneClosed =
            "That pane is closed: copy the command or save it to the Library instead.";
        static constexpr const char* blockCleared =
            "That block was cleared from the pane's scrollback.";
        static constexpr const char* copiedOne = "Copied the command as a script.";
        static constexpr const char* multiLine =
            "Multi-line commands can't be saved as one command.";
        static constexpr const char* saveFailed =
            "The command could not be saved. Your library has been retained.";
        static constexpr const char* shellHistory = "Shell history";
        static constexpr const char* closedPane = "Closed pane";
    };

    // Runs work on the main thread, later.
    using MainQueue = std::function<void(std::function<void()>)>;

    struct Dependencies {
        // The newest entries of the history, oldest first, at most limit; answers from memory
        // when the store cannot be read (the history feed's entriesOrMemory). Called off the main
        // thread.
        std::function<std::vector<HistoryEntry>(std::int64_t limit)> readHistory;
        // The name of this machine as the history records it.
        std::string localHost;
        MainQueue mainQueue;
        // The commands of the open panes, taken afresh on each reload.
        std::function<std::shared_ptr<TimelinePanes>()> openPanes;
        // Replaces the clipboard's contents with plain text.
        std::function<void(const std::string&)> copyText;
        std::string home;
        std::function<double()> now;  // seconds since 2001
        // Formats a date (seconds since 2001) as an abbreviated date and a short time.
        std::function<std::string(double)> formatDate = TimelineDates::abbreviatedDateTime;
        // The label of the shortcut that opens the Library ("Ctrl+Shift+P"); empty: none.
        std::string libraryShortcut;
    };

    static std::shared_ptr<TimelineState> make(Dependencies dependencies);
    explicit TimelineState(Dependencies dependencies);

    // Called after every change the panel or canvas must show.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    const std::vector<HistoryEntry>& entries() const { return entries_; }
    void setEntries(std::vector<HistoryEntry> entries);
    const std::vector<std::string>& hosts() const { return hosts_; }
    const std::vector<std::string>& folders() const { return folders_; }
    double lastReload() const { return lastReload_; }
    const HistoryFilter& filter() const { return filter_; }
    void setFilter(HistoryFilter filter);
    const Timeline& timeline() const { return timeline_; }
    const std::string& localHost() const { return dependencies_.localHost; }
    bool loading() const { return loading_; }
    double visibleStart() const { return visibleStart_; }
    void setVisibleStart(double start);
    double secondsPerPoint() const { return secondsPerPoint_; }
    double laneScroll() const { return laneScroll_; }
    // Clamped at 0.
    void setLaneScroll(double scroll);
    const std::optional<TimeRange>& selectedRange() const { return selectedRange_; }
    // Clears the selected item when set.
    void setSelectedRange(std::optional<TimeRange> range);
    const std::optional<Timeline::Item>& selectedItem() const { return selectedItem_; }
    // Clears the selected range when set.
    void setSelectedItem(std::optional<Timeline::Item> item);
    const std::optional<Timeline::Item>& hoveredItem() const { return hoveredItem_; }
    void setHoveredItem(std::optional<Timeline::Item> item);
    const std::optional<std::string>& status() const { return status_; }
    void setStatus(std::optional<std::string> status);
    std::int64_t revision() const { return revision_; }
    void bumpRevision();
    const std::vector<std::string>& laneTitles() const { return laneTitles_; }

    void reload();
    void refreshIfStale();
    void zoomToRecent(double width);
    void fit(double width);
    void zoom(double factor, double around);
    void jump(const Timeline::Item& item);
    void copyAsScript();
    void saveToLibrary(CommandStore& store);
    std::vector<Timeline::Item> selectedItems() const;
    std::string laneTitle(std::size_t lane) const;
    bool isLaneLive(std::size_t lane) const;
    void rebuildTimeline();
    void refreshFacets();

  private:
    // The pane that held the lane's latest command, if any.
    std::optional<TimelinePanes::Hit> laneHit(std::size_t lane) const;
    void applyLoad(std::vector<HistoryEntry> entries);
    void changed();

    Dependencies dependencies_;
    std::function<void()> observer_;
    std::vector<HistoryEntry> entries_;
    std::vector<std::string> hosts_;
    std::vector<std::string> folders_;
    double lastReload_ = -std::numeric_limits<double>::infinity();
    HistoryFilter filter_;
    Timeline timeline_;
    bool loading_ = false;
    double visibleStart_ = 0;
    double secondsPerPoint_ = initialSecondsPerPoint;
    double laneScroll_ = 0;
    std::optional<TimeRange> selectedRange_;
    std::optional<Timeline::Item> selectedItem_;
    std::optional<Timeline::Item> hoveredItem_;
    std::optional<std::string> status_;
    std::int64_t revision_ = 0;
    std::vector<std::string> laneTitles_;
    std::shared_ptr<TimelinePanes> liveIndex_;
    // The history read of the last reload; joined by the next reload and when the state goes,
    // so no read outlives the state's owner (the history's settings go after it).
    std::jthread reader_;
};

}  // namespace OmbryLibrary
