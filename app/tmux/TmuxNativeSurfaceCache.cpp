/*
 * Carries pane views over from one projection to the next. prepare() sorts the current views into
 * kept and set aside, makes the missing ones, and touches the members only once every view exists.
 * Views leave the cache through discard(), whether replaced by a new projection or emptied by
 * removeAll().
 */
#include "app/tmux/TmuxNativeSurfaceCache.h"

#include "app/tmux/TmuxNativeWindowHost.h"

namespace Ombry {

TmuxNativeSurfaceCache::TmuxNativeSurfaceCache(
    TermMux::TmuxNativeProjection::AttachmentID attachmentID, MakeView makeView)
    : attachmentID_(attachmentID), makeView_(std::move(makeView)) {
    if (!makeView_) {
        makeView_ = [](const Session& session) {
            return std::make_unique<TmuxReadOnlyPaneView>(session);
        };
    }
}

TmuxNativeSurfaceCache::~TmuxNativeSurfaceCache() {
    removeAll();
}

void TmuxNativeSurfaceCache::prepare(const TermMux::TmuxNativeProjection& projection,
                                     const SessionLookup& sessions) {
    if (projection.focusedTabID.attachmentID != attachmentID_) {
        throw Failure(Failure::Case::wrongAttachment);
    }
    std::map<PaneID, QPointer<TmuxReadOnlyPaneView>> kept;
    std::map<PaneID, QPointer<TmuxReadOnlyPaneView>> setAside;
    // A view destroyed elsewhere reads as null and is skipped, so its pane gets a new one below if
    // it is visible.
    for (const auto& [pane, view] : views_) {
        if (!view) continue;
        (projection.grids.contains(pane) ? kept : setAside).emplace(pane, view);
    }
    // Views made here are owned until the commit, so a failure releases them.
    std::vector<std::unique_ptr<TmuxReadOnlyPaneView>> made;
    for (const auto& tab : projection.tabs) {
        for (const auto& pane : tab.visibleLayout.leaves()) {
            if (kept.contains(pane)) continue;
            auto session = sessions(pane);
            if (!session) throw Failure(Failure::Case::missingSurface);
            auto view = makeView_(session);
            view->setAcceptDrops(false);
            view->onSurfaceFocus = [pane](TermView::TerminalSurfaceView& focused) {
                // The host is looked up when focus arrives, because the view may have moved to
                // another parent since; outside a host the focus goes unreported.
                if (auto* host = qobject_cast<TmuxNativeWindowHost*>(focused.parentWidget())) {
                    host->noteFocus(pane);
                }
            };
            kept.emplace(pane, view.get());
            made.push_back(std::move(view));
        }
    }
    for (auto& view : made) (void)view.release();  // the cache's now, through `views_`
    for (auto& [pane, view] : setAside) discard(view);
    views_ = std::move(kept);
    tabs_ = projection.tabs;
}

TmuxReadOnlyPaneView* TmuxNativeSurfaceCache::view(const PaneID& pane) const {
    const auto found = views_.find(pane);
    return found == views_.end() ? nullptr : found->second.data();
}

std::vector<TmuxReadOnlyPaneView*> TmuxNativeSurfaceCache::views() const {
    std::vector<TmuxReadOnlyPaneView*> out;
    for (const auto& [pane, view] : views_) {
        if (view) out.push_back(view.data());
    }
    return out;
}

void TmuxNativeSurfaceCache::removeAll() {
    for (auto& [pane, view] : views_) discard(view);
    views_.clear();
    tabs_.clear();
}

// Unparenting keeps a host's destruction from deleting the view as its child. Deletion waits for
// the event loop, since the call may come from the view's own handler.
void TmuxNativeSurfaceCache::discard(QPointer<TmuxReadOnlyPaneView>& view) {
    if (!view) return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

}  // namespace Ombry
