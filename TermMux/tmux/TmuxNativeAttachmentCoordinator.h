// The heart of one native tmux attachment: owns the control client over the read-only preview
// transport and the pane runtime, turns the client's events into main-thread work through the
// mailbox, asks tmux for the topology after it is ready and whenever a notification may have
// changed it (at most one request at a time, never on a timer), installs each answer as a
// projection, reads pane snapshots, detaches or closes, and ends exactly once.
//
// Invariants: every main-thread decision that depends on the client's side re-reads the mailbox
// with the epoch it acts for, so work for a superseded topology is dropped, not undone; after
// the end nothing is requested, installed or presented, and the runtime is retired.
//
// Main thread, but for the observer (the client's queue). `MainHop` carries work to the main
// thread (the application's event loop; a test's own queue); the window hosts that show the
// attachment are told through TmuxWindowHostsObserver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TermMux/tmux/TmuxNativeMailbox.h"
#include "TermMux/tmux/TmuxNativeProjection.h"
#include "TermMux/tmux/TmuxNativeRuntime.h"
#include "TermMux/tmux/TmuxWindowHostsObserver.h"
#include "pty/SessionTransport.h"
#include "pty/SessionTransportSize.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxInventory.h"

namespace TermMux {

class TmuxNativeAttachmentCoordinator final
    : public std::enable_shared_from_this<TmuxNativeAttachmentCoordinator> {
  public:
    using End = TmuxNativeAttachmentEnd;
    using Client = TermPTY::TmuxControlClient;
    using Transport = TermPTY::SessionTransport;
    using Framing = TermPTY::TmuxControlParser::Framing;
    using MainHop = std::function<void(std::function<void()>)>;
    using TabID = TmuxNativeProjection::TabID;
    using PaneID = TmuxNativeProjection::PaneID;
    using GridSize = TmuxNativeProjection::GridSize;
    using SnapshotCompletion = std::function<void(Client::Result<std::string>)>;
    using Prepare = std::function<void(const TmuxNativeProjection&)>;

    static constexpr auto clientTimeout = std::chrono::seconds(5);

    // Thrown by a renderer factory that cannot make a renderer (no GL context).
    enum class PresentationFailure { metalUnavailable };

    // A new attachment with an empty runtime whose renderers come from the factory; the client
    // is made over the transport but not started.
    template <typename Renderer>
    static std::shared_ptr<TmuxNativeAttachmentCoordinator> create(
        std::shared_ptr<Transport> transport, Framing framing,
        std::optional<std::string> sessionName,
        typename TmuxNativeRuntime<Renderer>::MakeRenderer makeRenderer, Prepare prepare,
        MainHop hop) {
        const auto attachmentID = VarekAICore::UUID::random();
        auto runtime = std::make_shared<TmuxNativeRuntime<Renderer>>(attachmentID);
        Parts parts;
        parts.runtime = runtime;
        parts.install = [runtime, makeRenderer](const TmuxNativeProjection& projection,
                                                std::uint64_t revision) {
            runtime->install(projection, revision, makeRenderer);
        };
        parts.retire = [runtime] { runtime->retire(); };
        parts.feed = [runtime, attachmentID](const Client::Event& event) {
            runtime->handle(event, attachmentID);
        };
        return make(attachmentID, std::move(transport), framing, std::move(sessionName),
                    std::move(parts), std::move(prepare), std::move(hop));
    }

    // Closes the client first.
    ~TmuxNativeAttachmentCoordinator();
    TmuxNativeAttachmentCoordinator(const TmuxNativeAttachmentCoordinator&) = delete;
    TmuxNativeAttachmentCoordinator& operator=(const TmuxNativeAttachmentCoordinator&) = delete;

    const TmuxNativeProjection::AttachmentID& attachmentID() const { return attachmentID_; }
    const std::shared_ptr<Client>& client() const { return client_; }
    template <typename Renderer>
    std::shared_ptr<TmuxNativeRuntime<Renderer>> runtime() const {
        return std::static_pointer_cast<TmuxNativeRuntime<Renderer>>(parts_.runtime);
    }

    // The only place where mailbox contents are acted upon.
    void drain();
    // Answers whether the snapshot was asked for; the completion then runs on the main thread.
    bool readPane(const TabID& tab, const PaneID& pane, SnapshotCompletion completion);
    bool requestDetach();
    void close();

    const std::optional<End>& end() const { return end_; }
    // What is shown: the installed projection while its topology is current.
    const std::optional<TmuxNativeProjection>& presentation() const { return presentation_; }
    bool isPresentationVisible() const { return visibleEpoch_.has_value(); }
    const std::optional<TabID>& selectedTabID() const { return selectedTabID_; }
    std::uint64_t installationRevision() const { return installationRevision_; }

    // The window hosts its installations apply and show; none leaves presentation to the caller.
    const std::shared_ptr<TmuxWindowHostsObserver>& windowHosts() const { return windowHosts_; }
    void setWindowHosts(std::shared_ptr<TmuxWindowHostsObserver> hosts);

    std::function<void()> onPresentationChanged;
    std::function<void()> onSnapshotInvalidated;

  private:
    struct Parts {
        std::shared_ptr<void> runtime;
        std::function<void(const TmuxNativeProjection&, std::uint64_t)> install;
        std::function<void()> retire;
        std::function<void(const Client::Event&)> feed;
    };

    static std::shared_ptr<TmuxNativeAttachmentCoordinator> make(
        TmuxNativeProjection::AttachmentID attachmentID, std::shared_ptr<Transport> transport,
        Framing framing, std::optional<std::string> sessionName, Parts parts, Prepare prepare,
        MainHop hop);
    TmuxNativeAttachmentCoordinator(TmuxNativeProjection::AttachmentID attachmentID, Parts parts,
                                    Prepare prepare, MainHop hop);

    static void receive(const Client::Event& event, TmuxNativeMailbox& mailbox, const Parts& parts,
                        const std::optional<std::string>& sessionName);
    void install(const TermPTY::TmuxInventory& inventory, std::uint64_t epoch);
    bool isCurrentForPresentation(std::uint64_t epoch);
    void presentationFailed(std::uint64_t epoch);
    void invalidate();
    void finish(End end);
    std::optional<GridSize> visibleGrid(const TabID& tab, const PaneID& pane) const;
    void snapshotAnswered(std::uint64_t epoch, std::uint32_t session, GridSize grid,
                          const TabID& tab, const PaneID& pane, Client::Result<std::string> result,
                          const SnapshotCompletion& completion);

    const TmuxNativeProjection::AttachmentID attachmentID_;
    std::shared_ptr<TmuxNativeMailbox> mailbox_;
    std::shared_ptr<Client> client_;
    Parts parts_;
    Prepare prepare_;
    std::shared_ptr<TmuxWindowHostsObserver> windowHosts_;
    MainHop hop_;
    std::optional<End> end_;
    std::optional<TmuxNativeProjection> presentation_;
    std::optional<TabID> selectedTabID_;
    std::optional<std::uint64_t> visibleEpoch_;
    std::optional<TermPTY::TmuxInventory> visibleInventory_;
    bool snapshotInFlight_ = false;
    std::uint64_t installationRevision_ = 0;
    bool requestInFlight_ = false;
    bool detaching_ = false;
};

}  // namespace TermMux
