// The window hosts of one native tmux attachment, one per tmux window in tmux's order, over the
// attachment's surface cache. An installation applies every tab to its host hidden and shows the
// hosts only at the commit, so nothing half-applied is ever on screen. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "app/tmux/TmuxNativeAttachmentCoordinator.h"
#include "app/tmux/TmuxNativeSurfaceCache.h"
#include "app/tmux/TmuxNativeWindowHost.h"

namespace Ombry {

class TmuxNativeWindowHosts final {
  public:
    TmuxNativeWindowHosts(TmuxNativeProjection::AttachmentID attachmentID,
                          TmuxNativeSurfaceCache::MakeView makeView);
    // Deletes the hosts still alive (a host may stand in a window's content until then).
    ~TmuxNativeWindowHosts();
    TmuxNativeWindowHosts(const TmuxNativeWindowHosts&) = delete;
    TmuxNativeWindowHosts& operator=(const TmuxNativeWindowHosts&) = delete;

    TmuxNativeSurfaceCache& cache() const { return *cache_; }
    // The committed hosts, in tmux's window order.
    std::vector<TmuxNativeWindowHost*> hosts() const;
    TmuxNativeWindowHost* host(const TmuxNativeProjection::TabID& tab) const;

    // Each tab of the projection applied to its host (reused, or made hidden); throws what
    // applying throws. Nothing shown changes until commit.
    void apply(const TmuxNativeProjection& projection);
    // The hosts of the last apply become the hosts and are shown (those standing in a window; a
    // window that takes a host later shows it while isShown); the others leave their superview
    // and go.
    void commit();
    bool isShown() const { return shown_; }
    // The content stays hidden until the next installation shows it again.
    void hideAll();
    // Empties the cache and drops every host.
    void removeAll();

    // A coordinator whose installations prepare this attachment's cache and window hosts.
    template <typename Renderer>
    static std::shared_ptr<TmuxNativeAttachmentCoordinator> attach(
        std::shared_ptr<TermSession::SessionTransport> transport,
        TermSession::TmuxControlFraming framing, std::optional<std::string> sessionName,
        typename TmuxNativeRuntime<Renderer>::MakeRenderer makeRenderer,
        TmuxNativeSurfaceCache::MakeView makeView = nullptr,
        TmuxNativeAttachmentCoordinator::MainHop hop =
            TmuxNativeAttachmentCoordinator::mainThreadHop()) {
        auto self = std::make_shared<std::weak_ptr<TmuxNativeAttachmentCoordinator>>();
        auto coordinator = TmuxNativeAttachmentCoordinator::create<Renderer>(
            std::move(transport), framing, std::move(sessionName), std::move(makeRenderer),
            [self](const TmuxNativeProjection& projection) {
                const auto owner = self->lock();
                if (!owner || !owner->windowHosts()) return;
                owner->windowHosts()->cache().prepare(projection, *owner->runtime<Renderer>());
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
