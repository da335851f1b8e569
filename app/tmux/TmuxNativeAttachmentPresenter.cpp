/*
 * Keeps one tab group in line with a coordinator. open() builds the coordinator and ties its
 * change callback to present(), which makes missing windows, has applyTabOrder() group them,
 * retires the rest and only then records the new order and selection. Close requests and pane
 * reads come back from the windows and are answered asynchronously, so their completions check the
 * state again. Once detaching_ is set, present() leaves the windows alone until the coordinator
 * reports an end.
 */
#include "app/tmux/TmuxNativeAttachmentPresenter.h"

#include <QToolButton>
#include <algorithm>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tmux/TmuxNativeTabWindow.h"
#include "app/tmux/TmuxNativeWindowHost.h"
#include "app/tmux/TmuxNativeWindowHosts.h"

namespace Ombry {

TmuxNativeAttachmentPresenter::TmuxNativeAttachmentPresenter(TransportFactory transportFactory,
                                                             MakeCoordinator makeCoordinator,
                                                             ConfirmDetach confirmDetach,
                                                             ShowInitial showInitial)
    : transportFactory_(std::move(transportFactory)),
      makeCoordinator_(std::move(makeCoordinator)),
      confirmDetach_(std::move(confirmDetach)),
      showInitial_(std::move(showInitial)) {}

TmuxNativeAttachmentPresenter::~TmuxNativeAttachmentPresenter() {
    // QObject's own destructor, which runs after this one, is what clears a QPointer, so the weak
    // checks in the callbacks would still pass here. The coordinator is shared and may live on,
    // hence the callbacks are removed before the windows close.
    if (coordinator_) {
        coordinator_->onPresentationChanged = nullptr;
        coordinator_->onSnapshotInvalidated = nullptr;
    }
    closeAllWindows();
}

void TmuxNativeAttachmentPresenter::open() {
    if (opened_) return;
    Transport transport;
    try {
        // A factory that throws leaves opened_ false, so a later open() can try again.
        transport = transportFactory_();
    } catch (...) {
        return;
    }
    coordinator_ = makeCoordinator_(std::move(transport));
    opened_ = true;
    QPointer<TmuxNativeAttachmentPresenter> weak = this;
    // Both callbacks are in place before start(), so a change reported during the start is not
    // lost.
    coordinator_->onPresentationChanged = [weak] {
        if (weak) weak->present();
    };
    coordinator_->onSnapshotInvalidated = [weak] {
        if (weak) weak->snapshotViewer_.dismiss();
    };
    coordinator_->client()->start();
}

QList<TmuxNativeTabWindow*> TmuxNativeAttachmentPresenter::orderedWindows() const {
    QList<TmuxNativeTabWindow*> out;
    for (const auto& tab : order_) {
        if (auto* found = window(tab)) out.push_back(found);
    }
    return out;
}

// Null for an unknown tab and also for one whose window has been destroyed, as the map holds
// QPointers.
TmuxNativeTabWindow* TmuxNativeAttachmentPresenter::window(const TabID& tab) const {
    const auto found = windows_.find(tab);
    return found == windows_.end() ? nullptr : found->second.data();
}

void TmuxNativeAttachmentPresenter::present() {
    if (!coordinator_) return;
    if (coordinator_->end()) {
        // The end is copied for end() first; the callback is then dropped so that closing the
        // windows cannot lead back here.
        end_ = coordinator_->end();
        coordinator_->onPresentationChanged = nullptr;
        closeAllWindows();
        return;
    }
    const auto selected = coordinator_->selectedTabID();
    if (!selected || detaching_) return;
    auto* hosts = TmuxNativeWindowHosts::of(*coordinator_);
    if (!hosts) {
        failPresentation();
        return;
    }

    std::vector<TabID> newOrder;
    for (auto* host : hosts->hosts()) newOrder.push_back(host->tabID());
    // Read before any window is added or moved, since regrouping can change which tab the group
    // has selected.
    TabbedWindow* userCurrent = nullptr;
    if (const auto ordered = orderedWindows(); !ordered.isEmpty()) {
        auto* first = ordered.front();
        userCurrent = first->tabGroup() ? first->tabGroup()->selectedWindow() : first;
    }
    // Example: tmux has A selected and the user clicks tab B. While tmux still reports A, B is
    // kept; when tmux reports C, the stored A differs from it and C wins.
    TabbedWindow* kept = projectedSelection_ == selected ? userCurrent : nullptr;

    for (auto* host : hosts->hosts()) {
        if (!window(host->tabID())) windows_[host->tabID()] = makeWindow(host);
        host->setVisible(hosts->isShown());
    }
    auto* selectedWindow = window(*selected);
    if (!selectedWindow) {
        failPresentation();
        return;
    }
    std::vector<TmuxNativeTabWindow*> ordered;
    for (const auto& tab : newOrder) ordered.push_back(window(tab));
    TmuxNativeTabWindow* toSelect = selectedWindow;
    // A kept window counts only if its tab still exists; otherwise tmux's selection stands.
    for (auto* candidate : ordered) {
        if (candidate == kept) toSelect = candidate;
    }
    try {
        applyTabOrder(ordered, toSelect);
    } catch (const GroupFailure&) {
        failPresentation();
        return;
    }
    // Catches windows that applyTabOrder() did not reach. If grouped tabs A and B give way to a
    // single new C, it returns early for C, and A and B are retired here.
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (std::find(newOrder.begin(), newOrder.end(), it->first) == newOrder.end()) {
            retire(it->second.data());
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    // The order is empty before the first successful pass, so showInitial_ gets its window then
    // and not on later updates.
    const bool first = order_.empty();
    order_ = newOrder;
    projectedSelection_ = selected;
    if (first && showInitial_) showInitial_(*toSelect);
}

TmuxNativeTabWindow* TmuxNativeAttachmentPresenter::makeWindow(TmuxNativeWindowHost* host) {
    auto* made = new TmuxNativeTabWindow(host);
    QPointer<TmuxNativeAttachmentPresenter> weak = this;
    made->onCloseRequest = [weak](TmuxNativeTabWindow& window) {
        if (weak) weak->windowShouldClose(window);
    };
    made->onReadPane = [weak](TmuxNativeTabWindow& window) {
        if (weak) weak->readPane(window);
    };
    return made;
}

bool TmuxNativeAttachmentPresenter::owns(const TabbedWindow* candidate) const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const auto& entry) { return entry.second.data() == candidate; });
}

// Brings the group to exactly the wanted order, moving only windows that are out of place. Throws
// GroupFailure, which present() turns into failPresentation().
void TmuxNativeAttachmentPresenter::applyTabOrder(const std::vector<TmuxNativeTabWindow*>& ordered,
                                                  TmuxNativeTabWindow* selecting) {
    if (ordered.empty()) throw GroupFailure::incorrectGrouping;
    // Checked before anything moves, so a group shared with another owner's window is left
    // untouched. The casts further down rely on it too.
    for (const auto& [tab, window] : windows_) {
        if (!window || !window->tabGroup()) continue;
        for (auto* member : window->tabGroup()->windows()) {
            if (!owns(member)) throw GroupFailure::intermingledTabs;
        }
    }
    const QList<TabbedWindow*> wanted(ordered.begin(), ordered.end());
    // A group that already has several tabs is preferred, so existing tabs stay where they are and
    // new ones join them.
    TabGroupWindow* group = nullptr;
    for (auto* window : ordered) {
        if (window->tabGroup() && window->tabGroup()->windows().size() > 1) {
            group = window->tabGroup();
            break;
        }
    }
    if (!group) {
        if (ordered.size() == 1) return;
        // The first window opens the group; the others follow it as tabs.
        if (!ordered.front()->tabGroup()) ordered.front()->makeKeyAndOrderFront();
        group = ordered.front()->tabGroup();
    }
    // After step l the first l + 1 members match the wanted order. From A, B, C to C, A, B, step 0
    // puts C before A, and steps 1 and 2 then find A and B in place.
    for (std::size_t l = 0; l < ordered.size(); ++l) {
        const auto& members = group->windows();
        if (int(l) < members.size() && members[int(l)] == ordered[l]) continue;
        if (l == 0) {
            members.front()->addTabbedWindow(ordered[0], TabbedWindow::Order::below);
        } else {
            ordered[l - 1]->addTabbedWindow(ordered[l], TabbedWindow::Order::above);
        }
    }
    // Walks a copy because retiring a window changes the group. The host is read before retire(),
    // which releases it, as its tab id is needed to erase the entry.
    for (auto* member : QList<TabbedWindow*>(group->windows())) {
        if (!wanted.contains(member)) {
            const auto tab = static_cast<TmuxNativeTabWindow*>(member)->host();
            retire(static_cast<TmuxNativeTabWindow*>(member));
            if (tab) windows_.erase(tab->tabID());
        }
    }
    if (group->windows() != wanted) throw GroupFailure::incorrectGrouping;
    if (group->selectedWindow() != selecting) group->select(selecting);
}

// Closes the windows at once, then tries an orderly detach. If the request is refused, or a detach
// was already under way, the coordinator is closed directly.
void TmuxNativeAttachmentPresenter::failPresentation() {
    presentationFailed_ = true;
    closeAllWindows();
    if (!coordinator_) return;
    if (!detaching_) {
        if (coordinator_->requestDetach()) {
            detaching_ = true;
            return;
        }
    }
    coordinator_->close();
}

void TmuxNativeAttachmentPresenter::closeAllWindows() {
    snapshotViewer_.dismiss();
    for (auto& [tab, window] : windows_) retire(window.data());
    windows_.clear();
    order_.clear();
}

// The callbacks go first so that close() does not raise the detach question, and the host is
// released before the window is deleted. Deletion is deferred because this can run inside one of
// the window's own event handlers.
void TmuxNativeAttachmentPresenter::retire(TmuxNativeTabWindow* window) {
    if (!window) return;
    window->onCloseRequest = nullptr;
    window->onReadPane = nullptr;
    window->releaseHost();
    window->close();
    window->deleteLater();
}

// Ignored while a question is open or a detach is running. The window itself stays until the
// coordinator reports its end.
void TmuxNativeAttachmentPresenter::windowShouldClose(TmuxNativeTabWindow& window) {
    if (!owns(&window) || asking_ || detaching_) return;
    asking_ = true;
    QPointer<TmuxNativeAttachmentPresenter> weak = this;
    confirmDetach_(window, [weak](bool confirmed) {
        if (!weak) return;
        weak->asking_ = false;
        // The answer may come long after the question, when the attachment is already detaching
        // for another reason.
        if (!confirmed || !weak->coordinator_ || weak->detaching_) return;
        if (weak->coordinator_->requestDetach()) weak->detaching_ = true;
    });
}

// Hands the focus back to the pane the host remembers, provided the window is still the one
// registered for its tab.
void TmuxNativeAttachmentPresenter::windowDidBecomeKey(TmuxNativeTabWindow& window) {
    auto* host = window.host();
    if (!window.isKeyWindow() || !host || this->window(host->tabID()) != &window) return;
    if (host->focusedPaneID()) host->focus(*host->focusedPaneID());
}

void TmuxNativeAttachmentPresenter::readPane(TmuxNativeTabWindow& window) {
    if (!coordinator_ || window.attachedSheet()) return;
    QPointer<TmuxNativeWindowHost> host = window.host();
    if (!host || this->window(host->tabID()) != &window || !host->focusedPaneID()) return;
    const auto pane = *host->focusedPaneID();
    QPointer<QToolButton> button = window.readPaneButton();
    // Disabled until the answer arrives, so one window does not start a second read from this
    // button.
    button->setEnabled(false);
    QPointer<TmuxNativeAttachmentPresenter> weak = this;
    QPointer<TmuxNativeTabWindow> weakWindow = &window;
    const bool asked = coordinator_->readPane(
        host->tabID(), pane,
        [weak, weakWindow, button, host,
         pane](TermMux::TmuxNativeAttachmentCoordinator::Client::Result<std::string> result) {
            // Comes before the staleness checks, so a dropped answer still leaves the button
            // usable.
            if (button) button->setEnabled(true);
            if (!weak || !weakWindow || !host) return;
            // The answer is shown only if the user is still where they asked: same key window with
            // no sheet, same visible host and same focused pane.
            if (!weakWindow->isKeyWindow() || weakWindow->attachedSheet()) return;
            if (weakWindow->host() != host || host->isHidden() ||
                weak->window(host->tabID()) != weakWindow || host->focusedPaneID() != pane) {
                return;
            }
            if (const auto* text = std::get_if<std::string>(&result)) {
                weak->snapshotViewer_.show(*text, *weakWindow);
                return;
            }
            using Case = TermMux::TmuxNativeAttachmentCoordinator::Client::Failure::Case;
            const auto& failure =
                std::get<TermMux::TmuxNativeAttachmentCoordinator::Client::Failure>(result);
            // A changed topology makes the question obsolete, so it ends silently instead of as a
            // failure.
            if (failure.failureCase == Case::topologyChanged) return;
            weak->snapshotViewer_.showFailure(*weakWindow);
        });
    // A request that was not accepted is settled here, with the button restored and the failure
    // shown at once.
    if (!asked) {
        button->setEnabled(true);
        snapshotViewer_.showFailure(window);
    }
}

}  // namespace Ombry
