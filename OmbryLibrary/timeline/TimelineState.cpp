// The timeline state: loading, facets, rebuilding, the view window and the panel's commands.
#include "OmbryLibrary/timeline/TimelineState.h"

#include <algorithm>
#include <thread>

#include "OmbryLibrary/timeline/CommandScript.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The first count user-perceived characters of the text.
std::string leadingCharacters(std::string_view text, std::size_t count) {
    // The list is read as holding both ends of the text, so n characters give n + 1 offsets. With
    // a count of 36, up to 37 offsets mean the text fits whole; otherwise boundaries[36] is the
    // byte offset where the 37th character begins, and no character is cut in half.
    const auto boundaries = VarekAICore::graphemeBoundaries(text);
    if (boundaries.size() <= count + 1) return std::string(text);
    return std::string(text.substr(0, boundaries[count]));
}

// The explicit cast is needed because fractional seconds do not convert implicitly to the clock's
// integer ticks.
std::chrono::system_clock::time_point systemTime(double secondsSince2001) {
    const double unix = secondsSince2001 + HistoryEntry::unixEpochOffset;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(unix)));
}

}  // namespace

// The state has to be owned by a shared_ptr: reload() hands its thread weak_from_this(), which is
// empty otherwise, and the loaded entries would then be dropped with loading_ left true.
std::shared_ptr<TimelineState> TimelineState::make(Dependencies dependencies) {
    return std::make_shared<TimelineState>(std::move(dependencies));
}

TimelineState::TimelineState(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    // The clock is called during construction, so now must already be set in the dependencies.
    visibleStart_ = dependencies_.now() - initialWindow;
    timeline_ = Timeline({}, filter_, dependencies_.localHost);
}

void TimelineState::changed() {
    if (observer_) observer_();
}

// Needs no changed() of its own: refreshFacets() leads through rebuildTimeline() to
// bumpRevision(), which notifies the observer.
void TimelineState::setEntries(std::vector<HistoryEntry> entries) {
    entries_ = std::move(entries);
    refreshFacets();
}

void TimelineState::setFilter(HistoryFilter filter) {
    // An equal filter stops here, because a rebuild would clear the hovered item and bump the
    // revision for nothing.
    if (filter == filter_) return;
    filter_ = std::move(filter);
    rebuildTimeline();
}

void TimelineState::setVisibleStart(double start) {
    if (start == visibleStart_) return;
    visibleStart_ = start;
    changed();
}

void TimelineState::setLaneScroll(double scroll) {
    // Written as a comparison so that NaN also becomes 0.
    const double clamped = scroll > 0 ? scroll : 0;
    if (clamped == laneScroll_) return;
    laneScroll_ = clamped;
    changed();
}

void TimelineState::setSelectedRange(std::optional<TimeRange> range) {
    // Passing no range leaves a selected item alone; just a real range displaces it.
    // setSelectedItem() mirrors this.
    if (range) selectedItem_.reset();
    selectedRange_ = range;
    changed();
}

void TimelineState::setSelectedItem(std::optional<Timeline::Item> item) {
    if (item) selectedRange_.reset();
    selectedItem_ = std::move(item);
    changed();
}

void TimelineState::setHoveredItem(std::optional<Timeline::Item> item) {
    if (item == hoveredItem_) return;
    hoveredItem_ = std::move(item);
    changed();
}

void TimelineState::setStatus(std::optional<std::string> status) {
    if (status == status_) return;
    status_ = std::move(status);
    changed();
}

// Rebuilding, zooming, fitting and jumping go through here. The plain setters call changed()
// alone, so an unchanged revision does not mean that nothing changed.
void TimelineState::bumpRevision() {
    ++revision_;
    changed();
}

void TimelineState::refreshFacets() {
    // Works on a copy so that entries without a host are listed under the local name while
    // entries_ keeps them as they were read.
    std::vector<HistoryEntry> resolved = entries_;
    for (HistoryEntry& entry : resolved)
        if (!entry.host) entry.host = dependencies_.localHost;
    hosts_ = HistoryFilter::hosts(resolved);
    folders_ = HistoryFilter::folders(entries_, folderFacets);
    rebuildTimeline();
}

void TimelineState::rebuildTimeline() {
    timeline_ = Timeline(entries_, filter_, dependencies_.localHost);
    if (selectedItem_) {
        const auto& items = timeline_.items();
        // Compares entries rather than whole items, since an item's id and lane are positions in
        // the layout and can shift with the filter or the entries.
        const bool kept = std::any_of(items.begin(), items.end(), [&](const Timeline::Item& item) {
            return item.entry == selectedItem_->entry;
        });
        if (!kept) selectedItem_.reset();
    }
    hoveredItem_.reset();
    // Has to follow the new timeline_, because laneTitle() reads its lanes and items as well as
    // the pane index.
    laneTitles_.clear();
    for (std::size_t lane = 0; lane < timeline_.lanes().size(); ++lane)
        laneTitles_.push_back(laneTitle(lane));
    bumpRevision();
}

void TimelineState::reload() {
    // Taken at the start of the load, so staleness counts from the request and not from the
    // arrival of the result.
    lastReload_ = dependencies_.now();
    loading_ = true;
    liveIndex_ = dependencies_.openPanes ? dependencies_.openPanes() : nullptr;
    changed();
    // The thread gets copies of the reader and the queue and a weak pointer, so it touches no
    // member and does not keep the state alive. Assigning to reader_ waits for an earlier read
    // that is still running, which blocks the caller meanwhile.
    reader_ = std::jthread([weak = weak_from_this(), read = dependencies_.readHistory,
                            mainQueue = dependencies_.mainQueue] {
        std::vector<HistoryEntry> loaded;
        try {
            loaded = read(reloadLimit);
        } catch (...) {
            // The feed answers from memory itself; a reader that still fails shows nothing.
        }
        // The pointer is locked inside the queued work, so a state that went away in between is
        // skipped.
        mainQueue([weak, loaded = std::move(loaded)]() mutable {
            if (const auto state = weak.lock()) state->applyLoad(std::move(loaded));
        });
    });
}

void TimelineState::applyLoad(std::vector<HistoryEntry> entries) {
    // The entries go in first because zoomToRecent() measures the span of the rebuilt timeline.
    // Observers notified during this call still see loading() as true.
    setEntries(std::move(entries));
    loading_ = false;
    // A selection keeps the view where it is, so a reload does not move it away from what the user
    // picked.
    if (!selectedItem_ && !selectedRange_) zoomToRecent(recentWidth);
    changed();
}

void TimelineState::refreshIfStale() {
    // Without this check a slow read could be followed by a second reload, which would wait for
    // the first. Before any reload lastReload_ is minus infinity, so the first call does load.
    if (loading_) return;
    if (dependencies_.now() - lastReload_ > staleAfter) reload();
}

void TimelineState::zoomToRecent(double width) {
    const auto span = timeline_.span();
    if (!span) return;
    const double length = span->upper - span->lower;
    // Shows the end of the history, between one minute and one hour of it. A 600 s span at width
    // 700 gives 600 * 1.05 / 700 = 0.9 seconds per point; the plot then covers 630 s, leaving 30 s
    // free after the last end.
    const double shown =
        length <= recentShortest ? recentShortest : std::min(length, recentLongest);
    secondsPerPoint_ = shown * recentSpare / width;
    visibleStart_ = span->upper - shown;
    bumpRevision();
}

void TimelineState::fit(double width) {
    const auto span = timeline_.span();
    if (!span) return;
    const double length = span->upper - span->lower;
    // The floor keeps a single instant from giving a zero scale. A 1000 s span at width 500 gives
    // 2.08 seconds per point and starts 20 s early, leaving 20 s at either side.
    const double shown = length <= fitShortest ? fitShortest : length;
    secondsPerPoint_ = shown * fitSpare / (width <= fitNarrowest ? fitNarrowest : width);
    visibleStart_ = span->lower - fitLead * shown;
    bumpRevision();
}

void TimelineState::zoom(double factor, double around) {
    const double next = std::clamp(secondsPerPoint_ / factor, zoomFinest, zoomCoarsest);
    // Keeps the date around at the same point on screen, and must run before secondsPerPoint_ is
    // overwritten. At 6 seconds per point with around 600 s after the start, factor 2 gives 3 and
    // moves the start to 300 s before around: point 100 both times.
    visibleStart_ = around - (around - visibleStart_) * next / secondsPerPoint_;
    secondsPerPoint_ = next;
    bumpRevision();
}

void TimelineState::jump(const Timeline::Item& item) {
    // Sets the members directly instead of through the setters, so the observer is called once, by
    // bumpRevision(), with selection and status already in step.
    selectedItem_ = item;
    selectedRange_.reset();
    const bool known = liveIndex_ && liveIndex_->hit(item.entry);
    if (!known)
        status_ = Texts::paneClosed;
    else if (liveIndex_->showCommand(item.entry))
        status_.reset();
    else
        status_ = Texts::blockCleared;
    bumpRevision();
}

std::vector<Timeline::Item> TimelineState::selectedItems() const {
    // A range is looked up in the current timeline, so its result follows the filter, while a
    // single item is returned as the stored copy.
    if (selectedRange_) return timeline_.items(*selectedRange_);
    if (selectedItem_) return {*selectedItem_};
    return {};
}

void TimelineState::copyAsScript() {
    const auto items = selectedItems();
    if (items.empty()) return;
    std::vector<HistoryEntry> entries;
    for (const auto& item : items) entries.push_back(item.entry);
    dependencies_.copyText(CommandScript::script(entries, dependencies_.home));
    setStatus(items.size() == 1
                  ? std::string(Texts::copiedOne)
                  : "Copied " + std::to_string(items.size()) + " commands as a script.");
}

void TimelineState::saveToLibrary(CommandStore& store) {
    const auto items = selectedItems();
    if (items.empty()) return;
    std::vector<HistoryEntry> entries;
    for (const auto& item : items) entries.push_back(item.entry);
    const std::string command = CommandScript::oneLiner(entries);
    // An empty one-liner means the selection cannot be joined into one command; nothing is stored
    // and the status tells the user.
    if (command.empty()) {
        setStatus(std::string(Texts::multiLine));
        return;
    }
    // The title comes from the first entry, and the suffix is added beyond the character limit:
    // three commands starting with "make" give "make (+2)".
    std::string title = leadingCharacters(entries.front().command, titleCharacters);
    if (entries.size() > 1) title += " (+" + std::to_string(entries.size() - 1) + ")";
    SavedCommand saved;
    saved.id = VarekAICore::UUID::random();
    saved.title = title;
    saved.commandTemplate = command;
    saved.details =
        "From the command timeline, " + dependencies_.formatDate(entries.front().startedAt) + ".";
    saved.createdAt = systemTime(dependencies_.now());
    // Failures of the store end here as status text and do not reach the caller.
    try {
        store.save(saved);
        const auto& keys = dependencies_.libraryShortcut;
        setStatus("Saved \u201c" + title + "\u201d to the Library" +
                  (keys.empty() ? std::string() : " (" + keys + ")") + ".");
    } catch (const CommandStore::StoreError& failure) {
        setStatus(std::string(failure.what()));
    } catch (...) {
        setStatus(std::string(Texts::saveFailed));
    }
}

std::optional<TimelinePanes::Hit> TimelineState::laneHit(std::size_t lane) const {
    if (!liveIndex_) return std::nullopt;
    const auto& items = timeline_.items();
    // Items are sorted by start, so walking backwards meets the lane's latest one first. Its
    // answer is final, even if a pane still holds an earlier command of the lane.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (item->lane == lane) return liveIndex_->hit(item->entry);
    return std::nullopt;
}

std::string TimelineState::laneTitle(std::size_t lane) const {
    // The bounds test comes first because it guards the index. A lane without a session is not
    // looked up in the panes at all.
    if (lane >= timeline_.lanes().size() || !timeline_.lanes()[lane].session)
        return Texts::shellHistory;
    const auto hit = laneHit(lane);
    if (hit && hit->windowTitle) return *hit->windowTitle;
    return Texts::closedPane;
}

bool TimelineState::isLaneLive(std::size_t lane) const {
    if (lane >= timeline_.lanes().size() || !timeline_.lanes()[lane].session) return false;
    const auto hit = laneHit(lane);
    return hit && hit->paneIsOpen;
}

}  // namespace OmbryLibrary
