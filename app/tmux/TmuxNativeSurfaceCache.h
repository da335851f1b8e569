// One read-only pane view per visible pane of a native tmux attachment, made over the pane's
// session from the attachment's runtime and reused from one topology to the next. Panes hidden by
// a zoom keep their sessions in the runtime but have no view until they are visible again.
//
// Invariants: a failed prepare changes nothing; `tabs` are those of the projection last prepared
// for. The cache owns its views while they stand in no host; a host that holds one does not
// delete it (the cache takes it back before a host goes). Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TermMux/tmux/TmuxNativeProjection.h"
#include "TermMux/tmux/TmuxNativeRuntime.h"
#include "app/tmux/TmuxReadOnlyPaneView.h"
#include "common/CaseFailure.h"

namespace Ombry {

enum class TmuxNativeSurfaceCacheFailureCase {
    wrongAttachment,  // projection, cache and runtime do not all belong to one attachment
    missingSurface,   // a visible pane has no installed session in the runtime
};

class TmuxNativeSurfaceCacheFailure final
    : public OmbryCommon::CaseFailure<TmuxNativeSurfaceCacheFailureCase> {
  public:
    explicit TmuxNativeSurfaceCacheFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "The tmux pane views could not be prepared.";
    }
};

class TmuxNativeSurfaceCache final {
  public:
    using Failure = TmuxNativeSurfaceCacheFailure;
    using PaneID = TermMux::TmuxNativeProjection::PaneID;
    using Session = std::shared_ptr<TermSession::TerminalSurfaceSession>;
    // The installed session of a pane, or null.
    using SessionLookup = std::function<Session(const PaneID&)>;
    // How a view is made over a session (the GL drawing by default; tests give their own).
    using MakeView = std::function<std::unique_ptr<TmuxReadOnlyPaneView>(const Session&)>;

    explicit TmuxNativeSurfaceCache(TermMux::TmuxNativeProjection::AttachmentID attachmentID,
                                    MakeView makeView = nullptr);
    ~TmuxNativeSurfaceCache();
    TmuxNativeSurfaceCache(const TmuxNativeSurfaceCache&) = delete;
    TmuxNativeSurfaceCache& operator=(const TmuxNativeSurfaceCache&) = delete;

    const TermMux::TmuxNativeProjection::AttachmentID& attachmentID() const {
        return attachmentID_;
    }
    const std::vector<TermMux::TmuxNativeProjection::Tab>& tabs() const { return tabs_; }

    // Throws Failure, or what making a view throws; nothing changes then.
    template <typename Renderer>
    void prepare(const TermMux::TmuxNativeProjection& projection,
                 TermMux::TmuxNativeRuntime<Renderer>& runtime) {
        if (runtime.attachmentID() != attachmentID_) {
            throw Failure(Failure::Case::wrongAttachment);
        }
        prepare(projection, [&runtime](const PaneID& pane) -> Session {
            const auto installed = runtime.pane(pane);
            return installed ? installed->surface : nullptr;
        });
    }
    void prepare(const TermMux::TmuxNativeProjection& projection, const SessionLookup& sessions);

    TmuxReadOnlyPaneView* view(const PaneID& pane) const;
    // Every view the cache holds (those of the panes last prepared as visible).
    std::vector<TmuxReadOnlyPaneView*> views() const;
    // Hides every view, takes it out of its host, and empties the cache.
    void removeAll();

  private:
    static void discard(QPointer<TmuxReadOnlyPaneView>& view);

    const TermMux::TmuxNativeProjection::AttachmentID attachmentID_;
    MakeView makeView_;
    std::map<PaneID, QPointer<TmuxReadOnlyPaneView>> views_;
    std::vector<TermMux::TmuxNativeProjection::Tab> tabs_;
};

}  // namespace Ombry
