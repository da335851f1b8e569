// The window hosts of one native tmux attachment, one per tmux window in tmux's order, over the
// attachment's surface cache. An installation applies every tab to its host hidden and shows the
// hosts only at the commit, so nothing half-applied is ever on screen. The attachment's
// coordinator tells them as their observer. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"
#include "app/tmux/TmuxMainThreadHop.h"
#include "app/tmux/TmuxNativeSurfaceCache.h"
#include "app/tmux/TmuxNativeWindowHost.h"

namespace Ombry {

class TmuxNativeWindowHosts final : public TermMux::TmuxWindowHostsObserver {
  public:
    TmuxNativeWindowHosts(TermMux::TmuxNativeProjection::AttachmentID attachmentID,
                          TmuxNativeSurfaceCache::MakeView makeView);
    // Deletes the hosts still alive (a host may stand in a window's content until then).
    ~TmuxNativeWindowHosts() override;
    TmuxNativeWindowHosts(const TmuxNativeWindowHosts&) = delete;
    TmuxNativeWindowHosts& operator=(const TmuxNativeWindowHosts&) = delete;

    // The hosts of a coordinator that attach made; null for another observer or none.
    static TmuxNativeWindowHosts* of(const TermMux::TmuxNativeAttachmentCoordinator& coordinator);

    TmuxNativeSurfaceCache& cache() const { return *cache_; }
    // The committed hosts, in tmux's window order.
    std::vector<TmuxNativeWindowHost*> hosts() const;
    TmuxNativeWindowHost* host(const TermMux::TmuxNativeProjection::TabID& tab) const;

    // Each tab of the projection applied to its host (reused, or made hidden); throws what
    // applying throws. Nothing shown changes until commit.
    void apply(const TermMux::TmuxNativeProjection& projection) override;
    // The hosts of the last apply become the hosts and are shown (those standing in a window; a
    // window that takes a host later shows it while isShown); the others leave their superview
    // and go.
    void commit() override;
    bool isShown() const { return shown_; }
    // The content stays hidden until the next installation shows it again.
    void hideAll() override;
    // Empties the cache and drops every host.
    void removeAll() override;

    // A coordinator whose installations prepare this attachment's cache and window hosts.
    template <typename Renderer>
    static std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator> attach(
        std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator::Transport> transport,
        TermMux::TmuxNativeAttachmentCoordinator::Framing framing,
        std::optional<std::string> sessionName,
        typename TermMux::TmuxNativeRuntime<Renderer>::MakeRenderer makeRenderer,
        TmuxNativeSurfaceCache::MakeView makeView = nullptr,
        TermMux::TmuxNativeAttachmentCoordinator::MainHop hop = tmuxMainThreadHop()) {
        auto self = std::make_shared<std::weak_ptr<TermMux::TmuxNativeAttachmentCoordinator>>();
        auto coordinator = TermMux::TmuxNativeAttachmentCoordinator::create<Renderer>(
            std::move(transport), framing, std::move(sessionName), std::move(makeRenderer),
            [self](const TermMux::TmuxNativeProjection& projection) {
                const auto owner = self->lock();
                auto* hosts = owner ? of(*owner) : nullptr;
                if (!hosts) return;
                hosts->cache().prepare(projection, *owner->runtime<Renderer>());
            },
            std::move(hop));
        *self = coordinator;
        coordinator->setWindowHosts(std::make_shared<TmuxNativeWindowHosts>(
            coordinator->attachmentID(), std::move(makeView)));
        return coordinator;
    }

  private:
    static void drop(QPointer<TmuxNativeWindowHost>& host);

    std::shared_ptr<TmuxNativeSurfaceCache> cache_;
    std::vector<QPointer<TmuxNativeWindowHost>> hosts_;
    std::vector<QPointer<TmuxNativeWindowHost>> collected_;
    bool shown_ = false;
};

}  // namespace Ombry
