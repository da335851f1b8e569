// The live pane index: building it from the windows' pane logs and jumping to a block.
#include "app/timeline/LivePaneIndex.h"

#include <algorithm>
#include <chrono>

#include "TermSession/session/TerminalSession.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/TerminalWindowTitle.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

namespace {

// The pane's command log, oldest first; empty for a session that keeps none.
std::vector<TermSession::CommandLog::Entry> logOf(PaneView& pane) {
    // Sessions of any other kind fail the cast and answer an empty log, so their panes add no keys
    // to the index.
    auto* terminal = dynamic_cast<TermSession::TerminalSession*>(&pane.session());
    return terminal ? terminal->history().entries() : std::vector<TermSession::CommandLog::Entry>{};
}

double unixSeconds(TermSession::CommandLog::Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

}  // namespace

std::vector<PaneView*> LivePaneIndex::panesOf(const TerminalWindow& window) {
    TabContentView* content = window.content();
    if (!content) return {};
    return content->panes();
}

LivePaneIndex::LivePaneIndex(const std::vector<TerminalWindow*>& windows) {
    for (TerminalWindow* window : windows) {
        if (!window) continue;
        for (PaneView* pane : panesOf(*window)) {
            const auto entries = logOf(*pane);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // An entry for which no key can be made is left out, and paneHit can then never
                // find it.
                auto key = OmbryLibrary::PaneCommandKey::make(entries[i].command,
                                                              unixSeconds(entries[i].started));
                if (!key) continue;
                // Assigning over an existing key is what lets the entry met last win; a plain
                // insert would keep the first one.
                map_.insert_or_assign(std::move(*key), PaneHit{window, pane, i, entries.size()});
            }
        }
    }
}

std::optional<LivePaneIndex::PaneHit> LivePaneIndex::paneHit(
    const OmbryLibrary::HistoryEntry& entry) const {
    // This key is made from the stored history entry, while the map's keys were made from the
    // panes' logs, so a hit needs both sources to agree on the key.
    const auto key = OmbryLibrary::PaneCommandKey::of(entry);
    if (!key) return std::nullopt;
    const auto found = map_.find(*key);
    if (found == map_.end()) return std::nullopt;
    return found->second;
}

bool LivePaneIndex::showCommand(const PaneHit& hit) {
    TerminalWindow* window = hit.window.data();
    PaneView* pane = hit.pane.data();
    if (!window || !pane) return false;
    // A pane can outlive its place in this window, so the layout is asked again now rather than
    // trusted from the time of the index.
    const auto panes = panesOf(*window);
    if (std::find(panes.begin(), panes.end(), pane) == panes.end()) return false;

    window->makeKeyAndOrderFront();
    // content() needs no null check here: without a content view panesOf answers no panes, and the
    // search above has already returned false.
    window->content()->focus(pane, true);

    // The log is read afresh because commands may have run since the index was built, and the
    // scroll distance depends on how many follow this one now.
    const auto entries = logOf(*pane);
    const std::int64_t after = OmbryLibrary::BlockScroll::commandsAfter(entries.size(), hit.index);
    TermSession::TerminalSurfaceSession* terminal = pane->surfaceSession();
    if (!terminal) return false;
    // Both ways below move relative to the current position, so each has to start from the bottom.
    terminal->scrollToBottom();

    auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
    if (view && terminal->canFold()) {
        for (std::int64_t step = 0; step < OmbryLibrary::BlockScroll::previousPromptSteps(after);
             ++step)
            view->scrollToPreviousPrompt();
        return true;
    }
    // A newest command that is still running has no finish time; rowDelta is told which case
    // holds.
    const bool lastFinished = !entries.empty() && entries.back().finished.has_value();
    const auto delta = OmbryLibrary::BlockScroll::rowDelta(terminal->commandBlockPromptRows(),
                                                           after, lastFinished);
    if (delta) terminal->scroll(*delta);
    // Signalled even without a delta, since scrollToBottom has already moved the surface.
    terminal->needsRender().signal();
    return delta.has_value();
}

std::optional<OmbryLibrary::TimelinePanes::Hit> LivePaneIndex::hit(
    const OmbryLibrary::HistoryEntry& entry) const {
    const auto found = paneHit(entry);
    if (!found) return std::nullopt;
    Hit result;
    // The window and the pane are tracked separately: a window that is gone leaves the title
    // empty, but the hit is still returned.
    if (found->window)
        result.windowTitle = terminalWindowTitle(found->window->title()).toStdString();
    result.paneIsOpen = !found->pane.isNull();
    return result;
}

bool LivePaneIndex::showCommand(const OmbryLibrary::HistoryEntry& entry) {
    const auto found = paneHit(entry);
    return found && showCommand(*found);
}

}  // namespace Ombry
