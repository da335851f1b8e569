// The pane sessions of one native tmux attachment and their renderers: made when a projection
// brings new panes, dropped when panes go, resized when tmux changes a grid, fed with pane output
// on the control client's queue, and retired for good when the attachment ends. The only owner
// of the sessions and renderers; views borrow them.
//
// Invariants: revisions strictly increase; an installation commits whole or not at all; a
// retired runtime installs and feeds nothing. Lock order: the state lock, then a session's grid
// lock. Engines and renderers are made outside the lock, so the commit checks again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "TermMux/tmux/TmuxNativeProjection.h"
#include "TermSession/tmux/TmuxPaneSurfaceSession.h"
#include "common/CaseFailure.h"
#include "common/Locked.h"
#include "pty/SessionTransportSize.h"
#include "pty/tmux/TmuxControlClient.h"

namespace TermMux {

enum class TmuxNativeRuntimeFailureCase {
    wrongAttachment,         // a projection of another attachment
    supersededProjection,    // the revision is not newer, or another installation committed
    retiredAttachment,       // the runtime is retired
    inconsistentProjection,  // a pane to make or keep has no grid, or a pane to keep no session
};

class TmuxNativeRuntimeFailure final
    : public OmbryCommon::CaseFailure<TmuxNativeRuntimeFailureCase> {
  public:
    explicit TmuxNativeRuntimeFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "The tmux pane layout could not be installed.";
    }
};

template <typename Renderer>
class TmuxNativeRuntime final {
  public:
    using Failure = TmuxNativeRuntimeFailure;
    using PaneID = TmuxNativeProjection::PaneID;
    using MakeRenderer = std::function<std::shared_ptr<Renderer>(const PaneID&)>;

    struct Pane {
        std::shared_ptr<TermSession::TmuxPaneSurfaceSession> surface;
        std::shared_ptr<Renderer> renderer;
    };

    explicit TmuxNativeRuntime(TmuxNativeProjection::AttachmentID attachmentID)
        : attachmentID_(attachmentID) {}

    const TmuxNativeProjection::AttachmentID& attachmentID() const { return attachmentID_; }

    // Main thread. Throws Failure, or what the engine or the factory throws; nothing is
    // committed then.
    void install(const TmuxNativeProjection& projection, std::uint64_t revision,
                 const MakeRenderer& makeRenderer) {
        using Case = TmuxNativeRuntimeFailureCase;
        if (projection.focusedTabID.attachmentID != attachmentID_)
            throw Failure(Case::wrongAttachment);
        State copied = state_.withLock([](const State& s) { return s; });
        if (copied.retired) throw Failure(Case::retiredAttachment);
        if (copied.revision && *copied.revision >= revision)
            throw Failure(Case::supersededProjection);

        const auto changes = projection.paneChanges(copied.projection);
        auto panes = copied.panes;
        for (const auto& removed : changes.removed) panes.erase(removed);
        for (const auto& added : changes.added) {
            const auto grid = projection.grids.find(added);
            if (grid == projection.grids.end()) throw Failure(Case::inconsistentProjection);
            auto surface = std::make_shared<TermSession::TmuxPaneSurfaceSession>(grid->second);
            auto renderer = makeRenderer(added);
            panes.insert_or_assign(added, Pane{std::move(surface), std::move(renderer)});
        }
        std::vector<std::pair<std::shared_ptr<TermSession::TmuxPaneSurfaceSession>,
                              TmuxNativeProjection::GridSize>>
            regrids;
        for (const auto& retained : changes.retained) {
            const auto pane = panes.find(retained);
            const auto grid = projection.grids.find(retained);
            if (pane == panes.end() || grid == projection.grids.end()) {
                throw Failure(Case::inconsistentProjection);
            }
            regrids.emplace_back(pane->second.surface, grid->second);
        }

        std::vector<std::shared_ptr<TermSession::TmuxPaneSurfaceSession>> resized;
        state_.withLock([&](State& s) {
            if (s.retired) throw Failure(Case::retiredAttachment);
            if (s.revision != copied.revision) throw Failure(Case::supersededProjection);
            for (auto& [surface, grid] : regrids) {
                if (surface->applyGrid(grid)) resized.push_back(surface);
            }
            s.revision = revision;
            s.projection = projection;
            std::swap(s.panes, panes);
        });
        // The replaced map (and the sessions it alone held) goes here, outside the lock.
        for (const auto& surface : resized) surface->needsRender().signal();
    }

    // Once; later calls do nothing. Any thread.
    void retire() { (void)retireOnce(); }

    // One client event for the attachment the caller serves; answers whether it changed
    // something here. On the control client's queue.
    bool handle(const TermPTY::TmuxControlClient::Event& event,
                const TmuxNativeProjection::AttachmentID& attachmentID) {
        using Client = TermPTY::TmuxControlClient;
        if (attachmentID != attachmentID_) return false;
        if (const auto* output = std::get_if<Client::PaneOutput>(&event)) {
            if (output->bytes.empty()) return false;
            std::shared_ptr<TermSession::TmuxPaneSurfaceSession> fed;
            state_.withLock([&](State& s) {
                const auto pane = s.panes.find(PaneID{attachmentID_, output->pane});
                if (pane == s.panes.end()) return;
                // Fed under the lock, so the pane cannot be released meanwhile.
                pane->second.surface->feed(output->bytes);
                fed = pane->second.surface;
            });
            if (!fed) return false;
            fed->needsRender().signal();
            return true;
        }
        if (std::holds_alternative<Client::Closed>(event) ||
            std::holds_alternative<Client::Detached>(event)) {
            return retireOnce();
        }
        return false;
    }

    // The installed pane; read under the state lock.
    std::optional<Pane> pane(const PaneID& id) {
        return state_.withLock([&](const State& s) -> std::optional<Pane> {
            const auto found = s.panes.find(id);
            if (found == s.panes.end()) return std::nullopt;
            return found->second;
        });
    }

  private:
    struct State {
        bool retired = false;
        std::optional<std::uint64_t> revision;
        std::optional<TmuxNativeProjection> projection;
        std::map<PaneID, Pane> panes;
    };

    bool retireOnce() {
        std::map<PaneID, Pane> released;
        const bool retiredNow = state_.withLock([&](State& s) {
            if (s.retired) return false;
            s.retired = true;
            s.revision.reset();
            s.projection.reset();
            std::swap(released, s.panes);
            return true;
        });
        return retiredNow;  // the sessions and renderers go with `released`, after the lock
    }

    const TmuxNativeProjection::AttachmentID attachmentID_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermMux
