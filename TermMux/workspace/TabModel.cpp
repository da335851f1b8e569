// The tab model's commands and the ownership of its panes.
#include "TermMux/workspace/TabModel.h"

#include <stdexcept>
#include <utility>

#include "TermMux/workspace/PaneRuntime.h"

namespace TermMux {

std::shared_ptr<WorkspacePane> TabModel::required(std::shared_ptr<WorkspacePane> pane) {
    if (!pane) throw std::invalid_argument("a tab's pane needs a workspace pane");
    return pane;
}

TabModel::TabModel(std::shared_ptr<WorkspacePane> first, MainThreadPost post)
    : post_(std::move(post)), tree_(required(first).get()), focused_(first.get()) {
    adopt(std::move(first));
}

TabModel::~TabModel() {
    // A pane shared beyond the tab no longer names it.
    for (auto& [key, pane] : owned_) pane->tab_ = nullptr;
}

void TabModel::start(WorkspacePane& pane) {
    pane.runtime_ = PaneRuntime::start(pane, post_);
}

void TabModel::eventsReady(WorkspacePane& pane) {
    for (Observer* observer : observers()) observer->eventsReady(pane);
}

void TabModel::paneExited(WorkspacePane& pane, std::int32_t waitStatus, double elapsedSeconds) {
    for (Observer* observer : observers()) observer->paneExited(pane, waitStatus, elapsedSeconds);
}

bool TabModel::focus(WorkspacePane* pane) {
    if (pane == focused_) return false;
    WorkspacePane* previous = focused_;
    focused_ = pane;
    ++focusRevision_;
    for (Observer* observer : observers()) observer->focusMoved(previous, pane);
    return true;
}

WorkspacePane* TabModel::toggleZoom() {
    if (zoomed_)
        setZoomed(nullptr);
    else if (tree_.panes().size() >= 2)
        setZoomed(focused_);
    return zoomed_;
}

std::shared_ptr<WorkspacePane> TabModel::split(const WorkspacePane* target,
                                               std::shared_ptr<WorkspacePane> fresh,
                                               LayoutAxis axis) {
    required(fresh);
    if (!tree_.contains(target) || tree_.contains(fresh.get())) return fresh;
    leaveZoom();
    tree_.split(const_cast<WorkspacePane*>(target), fresh.get(), axis, false);
    adopt(std::move(fresh));
    return nullptr;
}

std::shared_ptr<WorkspacePane> TabModel::insert(std::shared_ptr<WorkspacePane> pane,
                                                const WorkspacePane* target,
                                                SplitDirection direction) {
    required(pane);
    if (tree_.contains(pane.get()) || !tree_.contains(target)) return pane;
    leaveZoom();
    tree_.insert(pane.get(), target, direction);
    adopt(std::move(pane));
    return nullptr;
}

TabModel::Removal TabModel::remove(WorkspacePane* pane, const LayoutRect& bounds,
                                   std::initializer_list<SplitDirection> successorOrder) {
    Removal removal;
    for (SplitDirection direction : successorOrder)
        if ((removal.successor = tree_.neighbor(pane, direction, bounds))) break;
    if (zoomed_ == pane) setZoomed(nullptr);
    removal.wasFocused = pane == focused_;
    removal.removed = tree_.remove(pane);
    if (removal.removed) leave(*pane);
    return removal;
}

void TabModel::replace(WorkspacePane* old, std::shared_ptr<WorkspacePane> fresh) {
    required(fresh);
    if (!tree_.contains(old) || old == fresh.get()) return;
    WorkspacePane* arriving = fresh.get();
    tree_.replace(old, arriving);
    adopt(std::move(fresh));
    if (zoomed_ == old) zoomed_ = arriving;
    // The old pane ends once the focus has moved: the observers may name it until then.
    auto ending = handOver(*old);
    notifyLeft(*old);
    if (focused_ == old) focus(arriving);
}

void TabModel::adopt(std::shared_ptr<WorkspacePane> pane) {
    if (!pane) return;
    WorkspacePane* key = pane.get();
    if (owned_.try_emplace(key, std::move(pane)).second) key->tab_ = this;
}

std::shared_ptr<WorkspacePane> TabModel::handOver(const WorkspacePane& pane) {
    auto found = owned_.find(&pane);
    if (found == owned_.end()) return nullptr;
    auto owned = std::move(found->second);
    owned_.erase(found);
    owned->tab_ = nullptr;
    return owned;
}

void TabModel::setZoomed(WorkspacePane* pane) {
    if (pane == zoomed_) return;
    zoomed_ = pane;
    for (Observer* observer : observers()) observer->zoomChanged(pane);
}

void TabModel::notifyLeft(WorkspacePane& pane) {
    for (Observer* observer : observers()) observer->paneLeft(pane);
}

void TabModel::leave(WorkspacePane& pane) {
    auto ending = handOver(pane);  // alive while the observers hear of it
    notifyLeft(pane);
}

}  // namespace TermMux
