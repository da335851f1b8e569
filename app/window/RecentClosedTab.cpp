/*
 * Remembers the shape of the last closed tab and opens it again on request. record() replaces the
 * memory at each call, storing a layout without contents and a weak pointer to a neighbouring
 * window; the menu reaches reopenLatest() through perform(), and validate() enables the item by
 * the same conditions. Secure keyboard entry blocks both recording and reopening, and its setting
 * is read anew each time.
 */
#include "app/window/RecentClosedTab.h"

#include <algorithm>

#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OmbrySession.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"

namespace Ombry {
namespace {

bool secureKeyboardEntry() {
    return AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false);
}

}  // namespace

// The pane must still sit in this tab, both as a widget and in its list of panes. Private panes,
// editors, remote sessions, a shell currently on another host and a session with a proposal token
// are turned away.
bool RecentClosedTab::isRestorable(PaneView& pane, TabContentView& tab) {
    const auto panes = tab.panes();
    if (pane.parentWidget() != &tab || std::find(panes.begin(), panes.end(), &pane) == panes.end())
        return false;
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    if (!session || pane.isPrivate() || session->isEditorPane() || session->remote()) return false;
    if (session->remoteContext() && session->remoteContext()->currentHost()) return false;
    if (session->terminalMCPProposalToken()) return false;
    // A password prompt, an ended shell or unreadable terminal modes all fail.
    return session->isInputHidden() == false;
}

void RecentClosedTab::record(TerminalWindow& window) {
    // Cleared before any check, so closing a tab that does not qualify also forgets the one before
    // it.
    latest_.reset();
    if (secureKeyboardEntry()) return;
    TabContentView* tab = window.content();
    if (!tab || tab->isArranging || window.attachedSheet()) return;
    if (!windows_) return;
    QList<TabbedWindow*> candidates;
    if (window.tabGroup()) candidates = window.tabGroup()->windows();
    TerminalWindow* anchor = windows_->preferredTerminalWindow(&window, candidates);
    if (!anchor) return;
    const auto snapshot = tab->layoutSnapshot();
    const auto panes = snapshot.leaves();
    if (panes.size() > std::size_t(ClosedTabLayout::maximumPanes)) return;
    // One pane that does not qualify rules out the whole tab; no partial shape is kept.
    for (PaneView* pane : panes)
        if (!isRestorable(*pane, *tab)) return;
    const auto focused = std::find(panes.begin(), panes.end(), tab->focused());
    if (focused == panes.end()) return;
    // Each pane becomes a plain true, so only the splits survive. Focus is kept as a position
    // among the leaves: the third of four is 2.
    auto layout = ClosedTabLayout::make(snapshot.map([](PaneView*) { return true; }),
                                        int(focused - panes.begin()));
    if (!layout) return;
    latest_ = std::make_shared<Entry>(Entry{std::move(*layout), anchor});
}

// The anchor may have closed since; the registry is then asked with an empty list of candidates.
TerminalWindow* RecentClosedTab::reopenTarget(const Entry& entry) const {
    if (secureKeyboardEntry()) return nullptr;
    QList<TabbedWindow*> candidates;
    if (entry.anchor) candidates.append(entry.anchor.data());
    return windows_ ? windows_->preferredTerminalWindow(nullptr, candidates) : nullptr;
}

bool RecentClosedTab::canReopen() const {
    return !reopening_ && latest_ && reopenTarget(*latest_);
}

void RecentClosedTab::reopenLatest() {
    if (reopening_ || !latest_) return;
    // A second owner keeps the entry alive if latest_ is replaced while the layout opens.
    const std::shared_ptr<Entry> entry = latest_;
    TerminalWindow* target = reopenTarget(*entry);
    if (!target) return;
    reopening_ = true;
    try {
        SavedLayouts::openClosedTab(entry->layout.root, entry->layout.focusedPane, *target);
        // Forgets only the entry just opened, so a tab recorded meanwhile stays. After a failure
        // the entry is kept and can be tried again.
        if (latest_ == entry) latest_.reset();
    } catch (const std::exception&) {
        if (PaneView* pane = target->content()->focused())
            pane->showToast(localizedTitle("Menu", reopenFailedToast));
    }
    reopening_ = false;
}

MenuItemState RecentClosedTab::validate(std::string_view) {
    MenuItemState state;
    state.enabled = canReopen();
    return state;
}

void RecentClosedTab::perform(std::string_view action, int) {
    if (action == "reopen:") reopenLatest();
}

}  // namespace Ombry
