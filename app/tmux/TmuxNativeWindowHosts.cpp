/*
 * Installs a projection in two steps: apply gathers hidden hosts in collected_, and commit turns
 * that list into hosts_ and drops hosts it no longer names. Both lists hold guarded pointers, so a
 * host deleted elsewhere reads as null and is skipped.
 */
#include "app/tmux/TmuxNativeWindowHosts.h"

#include <algorithm>

namespace Ombry {

TmuxNativeWindowHosts::TmuxNativeWindowHosts(
    TermMux::TmuxNativeProjection::AttachmentID attachmentID,
    TmuxNativeSurfaceCache::MakeView makeView)
    : cache_(std::make_shared<TmuxNativeSurfaceCache>(attachmentID, std::move(makeView))) {}

TmuxNativeWindowHosts* TmuxNativeWindowHosts::of(
    const TermMux::TmuxNativeAttachmentCoordinator& coordinator) {
    return dynamic_cast<TmuxNativeWindowHosts*>(coordinator.windowHosts().get());
}

TmuxNativeWindowHosts::~TmuxNativeWindowHosts() {
    removeAll();
}

std::vector<TmuxNativeWindowHost*> TmuxNativeWindowHosts::hosts() const {
    std::vector<TmuxNativeWindowHost*> out;
    for (const auto& host : hosts_) {
        if (host) out.push_back(host.data());
    }
    return out;
}

TmuxNativeWindowHost* TmuxNativeWindowHosts::host(
    const TermMux::TmuxNativeProjection::TabID& tab) const {
    for (const auto& host : hosts_) {
        if (host && host->tabID() == tab) return host.data();
    }
    return nullptr;
}

void TmuxNativeWindowHosts::apply(const TermMux::TmuxNativeProjection& projection) {
    std::vector<QPointer<TmuxNativeWindowHost>> collected;
    // Owns the new hosts until every tab has been applied. If one throws, they are deleted here
    // and both member lists stay as they were.
    std::vector<std::unique_ptr<TmuxNativeWindowHost>> made;
    for (const auto& tab : projection.tabs) {
        // Looks only among committed hosts; one left from an apply without a commit is replaced
        // and dropped below.
        TmuxNativeWindowHost* host = this->host(tab.id);
        if (!host) {
            made.push_back(std::make_unique<TmuxNativeWindowHost>(tab.id, cache_));
            host = made.back().get();
            // The gaps between panes show the separator colour.
            QPalette palette = host->palette();
            palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
            host->setPalette(palette);
        }
        host->hide();
        host->apply(tab);
        collected.emplace_back(host);
    }
    for (auto& host : made) (void)host.release();  // held through `collected` now
    for (auto& stale : collected_) {
        const bool committed = std::find(hosts_.begin(), hosts_.end(), stale) != hosts_.end();
        const bool again = std::find(collected.begin(), collected.end(), stale) != collected.end();
        // A host that is also in hosts_ is left alone here, since commit decides whether it goes.
        if (!committed && !again) drop(stale);
    }
    collected_ = std::move(collected);
}

// Needs an apply before each call: a second commit in a row would find collected_ empty and drop
// every host.
void TmuxNativeWindowHosts::commit() {
    for (auto& old : hosts_) {
        if (std::find(collected_.begin(), collected_.end(), old) == collected_.end()) drop(old);
    }
    hosts_ = std::move(collected_);
    collected_.clear();
    shown_ = true;
    for (auto& host : hosts_) {
        // A widget without a parent would open as a window of its own, so such a host stays
        // hidden.
        if (host && host->parentWidget()) host->show();
    }
}

void TmuxNativeWindowHosts::hideAll() {
    shown_ = false;
    for (auto& host : hosts_) {
        if (host) host->hide();
    }
}

void TmuxNativeWindowHosts::removeAll() {
    cache_->removeAll();
    for (auto& host : collected_) {
        // A host can be in both lists; those are left to the next loop.
        if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) drop(host);
    }
    for (auto& host : hosts_) drop(host);
    hosts_.clear();
    collected_.clear();
    shown_ = false;
}

void TmuxNativeWindowHosts::drop(QPointer<TmuxNativeWindowHost>& host) {
    if (!host) return;
    host->hide();
    host->setParent(nullptr);
    // The host leaves its window at once, but is deleted only when control returns to the event
    // loop. Just the entry passed in is nulled here.
    host->deleteLater();
    host = nullptr;
}

}  // namespace Ombry
