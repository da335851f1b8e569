// The tab services' pane making, attention hand-out and compression queue.
#include "app/tabs/TabServices.h"

#include "TermMux/workspace/WorkspacePane.h"
#include "app/tabs/TabContentView.h"
#include "platform/dispatch/SerialQueue.h"

namespace Ombry {

namespace {

// Every way of failing to get a pane or view ends in this one error; as it never returns, callers
// need no fallback value.
[[noreturn]] void noPaneBuilder() {
    throw TabContentView::Failure(TabContentView::Failure::Case::noPaneBuilder);
}

}  // namespace

void TabServices::setPaneMaking(std::shared_ptr<TermMux::PaneSpawner> spawner, ViewMaker views) {
    spawner_ = std::move(spawner);
    views_ = std::move(views);
}

void TabServices::parkView(const TermMux::WorkspacePane& pane, PaneView* view) {
    // Keyed by the pane's address; parking again for the same pane replaces the earlier entry.
    parked_[&pane] = view;
}

PaneView* TabServices::takeParkedView(const TermMux::WorkspacePane& pane) {
    const auto found = parked_.find(&pane);
    if (found == parked_.end()) return nullptr;
    PaneView* view = found->second.data();
    // The entry goes even when its view has already been destroyed, so a view is handed out at
    // most once.
    parked_.erase(found);
    return view;
}

void TabServices::dropParkedViews() {
    for (auto& [pane, view] : parked_)
        if (view) view->deleteLater();
    parked_.clear();
}

std::shared_ptr<TermMux::WorkspacePane> TabServices::spawn(
    const TermMux::PaneLaunchRequest& request) {
    return spawnPane(request);
}

std::shared_ptr<TermMux::WorkspacePane> TabServices::spawnPane(
    const TermMux::PaneLaunchRequest& request) const {
    // Both the spawner and the view maker are required before spawning, so no pane is started that
    // nothing could show.
    if (!makesPanes()) noPaneBuilder();
    auto pane = spawner_->spawn(request);
    if (!pane) noPaneBuilder();
    return pane;
}

PaneView* TabServices::makeView(const std::shared_ptr<TermMux::WorkspacePane>& pane) const {
    if (!views_) noPaneBuilder();
    PaneView* view = views_(pane);
    if (!view) noPaneBuilder();
    return view;
}

std::function<const AttentionServices*()> TabServices::attentionWhileAlive() const {
    // The callable holds a weak reference to the slot, not to these services, so it may outlive
    // them. The slot is read on each call, so a later setAttention() is seen.
    return [slot = std::weak_ptr<const AttentionServices*>(attention_)] {
        const auto held = slot.lock();
        return held ? *held : nullptr;
    };
}

std::function<void(TabGroupWindow*)> TabServices::groupCreatedWhileAlive() const {
    return [slot = std::weak_ptr<std::function<void(TabGroupWindow*)>>(groupCreated_)](
               TabGroupWindow* group) {
        const auto held = slot.lock();
        // An unset observer is an empty function, and calling that would throw. The lock keeps the
        // slot alive during the call.
        if (held && *held) (*held)(group);
    };
}

std::shared_ptr<OmbryDispatch::SerialQueue> TabServices::scrollbackCompression() {
    // Creation is unguarded, which relies on calls coming from the main thread only.
    if (!scrollbackCompression_)
        scrollbackCompression_ = OmbryDispatch::SerialQueue::create("ombry.scrollback-compression");
    return scrollbackCompression_;
}

}  // namespace Ombry
