/*
 * Keeps the presented tabs and panes of a tmux attachment in step with what its control client
 * reports. Pane output goes straight to the parts, while other events change the mailbox's state,
 * whose wake hops to drain(). An epoch, raised by each notification that may alter the topology,
 * ties the steps together: drain() hides what belongs to an older epoch and requests a fresh
 * inventory, and install() presents the answer only while its epoch is still current. finish()
 * records the end, after which drain() does nothing more.
 */
#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "pty/tmux/TmuxPaneSnapshotRequest.h"

namespace TermMux {
namespace {

using Failure = TermPTY::TmuxControlClient::Failure;
using FailureCase = Failure::Case;

// Notifications that change nothing the attachment shows.
constexpr std::array<std::string_view, 11> ignoredNotifications = {"config-error",
                                                                   "continue",
                                                                   "message",
                                                                   "pane-mode-changed",
                                                                   "paste-buffer-changed",
                                                                   "paste-buffer-deleted",
                                                                   "pause",
                                                                   "session-renamed",
                                                                   "subscription-changed",
                                                                   "unlinked-window-renamed",
                                                                   "window-renamed"};

// A name that is not listed counts as a change, so an unknown notification costs one more topology
// request instead of leaving an outdated view.
bool isIgnored(std::string_view name) {
    return std::find(ignoredNotifications.begin(), ignoredNotifications.end(), name) !=
           ignoredNotifications.end();
}

}  // namespace

std::shared_ptr<TmuxNativeAttachmentCoordinator> TmuxNativeAttachmentCoordinator::make(
    TmuxNativeProjection::AttachmentID attachmentID, std::shared_ptr<Transport> transport,
    Framing framing, std::optional<std::string> sessionName, Parts parts, Prepare prepare,
    MainHop hop) {
    std::shared_ptr<TmuxNativeAttachmentCoordinator> coordinator(
        new TmuxNativeAttachmentCoordinator(attachmentID, std::move(parts), std::move(prepare),
                                            std::move(hop)));
    std::weak_ptr<TmuxNativeAttachmentCoordinator> weak = coordinator;
    // Set before the client exists, so its first event already finds a way to drain(). The weak
    // pointer keeps a waiting hop from prolonging the coordinator's life; a hop that runs after
    // its end does nothing.
    coordinator->mailbox_->setWake([weak, hop = coordinator->hop_] {
        hop([weak] {
            if (auto self = weak.lock()) self->drain();
        });
    });
    // The callback holds the mailbox, the parts and the name, but not the coordinator. The
    // coordinator owns the client, so a strong pointer here could make the two keep each other
    // alive.
    coordinator->client_ = Client::create(
        std::move(transport), framing,
        [mailbox = coordinator->mailbox_, parts = coordinator->parts_,
         sessionName = std::move(sessionName)](Client::Event event) {
            receive(event, *mailbox, parts, sessionName);
        },
        clientTimeout);
    return coordinator;
}

TmuxNativeAttachmentCoordinator::TmuxNativeAttachmentCoordinator(
    TmuxNativeProjection::AttachmentID attachmentID, Parts parts, Prepare prepare, MainHop hop)
    : attachmentID_(attachmentID),
      mailbox_(std::make_shared<TmuxNativeMailbox>()),
      parts_(std::move(parts)),
      prepare_(std::move(prepare)),
      hop_(std::move(hop)) {}

TmuxNativeAttachmentCoordinator::~TmuxNativeAttachmentCoordinator() {
    // The client is null if make() failed before creating it.
    if (client_) client_->close();
}

void TmuxNativeAttachmentCoordinator::receive(const Client::Event& event,
                                              TmuxNativeMailbox& mailbox, const Parts& parts,
                                              const std::optional<std::string>& sessionName) {
    // Output skips the mailbox: it neither waits for the hop nor raises the epoch, since text in a
    // pane leaves the topology as it was.
    if (std::holds_alternative<Client::PaneOutput>(event)) {
        parts.feed(event);
    } else if (const auto* notification = std::get_if<Client::Notification>(&event)) {
        // Without an expected session name this falls to the next branch, where a changed session
        // is simply a change of topology.
        if (notification->name == "session-changed" && sessionName) {
            const bool ended = mailbox.post([&](TmuxNativeMailbox::State& s) {
                ++s.epoch;
                TmuxNativeMailbox::checkSession(s, notification->arguments, *sessionName);
            });
            if (ended) parts.retire();
        } else if (!isIgnored(notification->name)) {
            // With the epoch at 4, a "layout-change" makes it 5, and an inventory requested for 4
            // is then out of date when it arrives.
            mailbox.post([](TmuxNativeMailbox::State& s) { ++s.epoch; });
        }
    } else if (const auto* closed = std::get_if<Client::Closed>(&event)) {
        // Retired at once, without waiting for the hop. finish() retires the parts again later, so
        // retire() has to bear repeated calls.
        parts.retire();
        mailbox.post([&](TmuxNativeMailbox::State& s) { s.end = End::closed(closed->failure); });
    } else if (std::holds_alternative<Client::Ready>(event)) {
        mailbox.markReady();
    } else if (std::holds_alternative<Client::Detached>(event)) {
        parts.retire();
        mailbox.post([](TmuxNativeMailbox::State& s) { s.end = End::of(End::Case::detached); });
    }
}

void TmuxNativeAttachmentCoordinator::drain() {
    const auto taken = mailbox_->take();
    if (end_) return;
    // The end goes before everything else: a completion taken along with it is dropped, and
    // nothing is installed for an attachment that is over.
    if (taken.end) {
        finish(*taken.end);
        client_->close();
        return;
    }
    if (!taken.ready || detaching_) return;
    // What is shown is withdrawn as soon as it is outdated, not when its replacement arrives. An
    // empty visibleEpoch_ also differs from every epoch.
    if (visibleEpoch_ != taken.epoch) invalidate();
    if (taken.completion) {
        // Cleared even for an outdated answer, or the request for the newer epoch further down
        // could never be made.
        requestInFlight_ = false;
        const auto& [epoch, result] = *taken.completion;
        if (mailbox_->isCurrent(epoch)) {
            if (const auto* inventory = std::get_if<TermPTY::TmuxInventory>(&result)) {
                install(*inventory, epoch);
            } else if (const auto& failure = std::get<Failure>(result);
                       failure.failureCase != FailureCase::topologyChanged) {
                // A topologyChanged failure does not come here: the topology moved during the
                // request, so nothing is shown and the code below may ask again. Other failures
                // end the attachment.
                finish(End::closed(failure));
                client_->close();
            }
        }
    }
    // The steps above can end the attachment, through a failed request or from within install().
    if (end_) return;
    if (!requestInFlight_ && visibleEpoch_ != taken.epoch && mailbox_->isCurrent(taken.epoch)) {
        requestInFlight_ =
            client_->requestTopology([mailbox = mailbox_, epoch = taken.epoch](
                                         Client::Result<TermPTY::TmuxInventory> result) {
                mailbox->post([&](TmuxNativeMailbox::State& s) {
                    if (auto* inventory = std::get_if<TermPTY::TmuxInventory>(&result)) {
                        s.completion.emplace(epoch, std::move(*inventory));
                    } else {
                        s.completion.emplace(epoch, std::get<Failure>(result));
                    }
                });
            });
        if (!requestInFlight_) {
            finish(End::of(End::Case::requestRefused));
            client_->close();
        }
    }
}

// Asked again after each call out of install(), because such a call may close or detach this
// object, and a new notification may arrive meanwhile.
bool TmuxNativeAttachmentCoordinator::isCurrentForPresentation(std::uint64_t epoch) {
    return mailbox_->isCurrent(epoch) && !end_ && !detaching_;
}

void TmuxNativeAttachmentCoordinator::install(const TermPTY::TmuxInventory& inventory,
                                              std::uint64_t epoch) {
    const TmuxNativeProjection projection(inventory.activeWindowID, inventory.windows,
                                          attachmentID_);
    try {
        // Counted for every attempt, including those given up below, so no two installations share
        // a revision.
        parts_.install(projection, ++installationRevision_);
        if (!isCurrentForPresentation(epoch)) return;
        if (prepare_) prepare_(projection);
        if (!isCurrentForPresentation(epoch)) return;
        if (windowHosts_) windowHosts_->apply(projection);
    } catch (...) {
        presentationFailed(epoch);
        return;
    }
    if (!isCurrentForPresentation(epoch)) return;
    // The epoch is checked once more together with the commit, and the fields change as a group.
    // An overtaken projection leaves them all untouched, though the hosts had already applied it.
    const bool committed = mailbox_->whenCurrent(epoch, [&](const TmuxNativeMailbox::State&) {
        presentation_ = projection;
        selectedTabID_ = projection.focusedTabID;
        visibleEpoch_ = epoch;
        visibleInventory_ = inventory;
        if (windowHosts_) windowHosts_->commit();
    });
    // A copy: the handler may replace itself.
    if (committed) {
        if (const auto changed = onPresentationChanged) changed();
    }
}

void TmuxNativeAttachmentCoordinator::presentationFailed(std::uint64_t epoch) {
    // An exception from an overtaken attempt is dropped, since that projection would not have been
    // shown anyway.
    if (!isCurrentForPresentation(epoch)) return;
    finish(End::of(End::Case::presentationFailed));
    client_->close();
}

void TmuxNativeAttachmentCoordinator::invalidate() {
    // Read before the reset, so the handler is told once when a snapshot goes out of view and not
    // again while nothing is shown. presentation_ stays as it was until the next install or the
    // end.
    const bool wasVisible = visibleEpoch_.has_value();
    visibleEpoch_.reset();
    visibleInventory_.reset();
    selectedTabID_.reset();
    if (windowHosts_) windowHosts_->hideAll();
    if (wasVisible && onSnapshotInvalidated) onSnapshotInvalidated();
}

void TmuxNativeAttachmentCoordinator::setWindowHosts(
    std::shared_ptr<TmuxWindowHostsObserver> hosts) {
    windowHosts_ = std::move(hosts);
}

void TmuxNativeAttachmentCoordinator::finish(End end) {
    // Set before any handler or part is called, so a handler that calls close() returns at once
    // instead of ending the attachment twice.
    end_ = std::move(end);
    invalidate();
    parts_.retire();
    if (windowHosts_) windowHosts_->removeAll();
    presentation_.reset();
    if (const auto changed = onPresentationChanged) changed();
}

bool TmuxNativeAttachmentCoordinator::requestDetach() {
    if (end_ || detaching_ || !client_->detach()) return false;
    // Set only once the client has accepted the detach; a refusal leaves the state as it was. The
    // end itself follows later, when drain() takes the client's event.
    detaching_ = true;
    if (onSnapshotInvalidated) onSnapshotInvalidated();
    return true;
}

void TmuxNativeAttachmentCoordinator::close() {
    if (end_) return;
    finish(End::closed({FailureCase::closed, {}}));
    client_->close();
}

std::optional<TmuxNativeAttachmentCoordinator::GridSize>
TmuxNativeAttachmentCoordinator::visibleGrid(const TabID& tab, const PaneID& pane) const {
    if (end_ || detaching_ || !presentation_ || !visibleInventory_) return std::nullopt;
    if (tab.attachmentID != attachmentID_ || pane.attachmentID != attachmentID_)
        return std::nullopt;
    const auto& tabs = presentation_->tabs;
    const auto shown =
        std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.id == tab; });
    if (shown == tabs.end() || shown->focusedPaneID != pane) return std::nullopt;
    const auto visible = shown->visibleLayout.leaves();
    if (std::find(visible.begin(), visible.end(), pane) == visible.end()) return std::nullopt;
    // The inventory is searched by raw ids alone, which another attachment may use too. The
    // attachment check above keeps a foreign tab 3 from being read as this one's.
    const auto& windows = visibleInventory_->windows;
    const auto window = std::find_if(windows.begin(), windows.end(),
                                     [&](const auto& w) { return w.id == tab.rawValue; });
    if (window == windows.end()) return std::nullopt;
    const auto grid = window->grids.find(pane.rawValue);
    if (grid == window->grids.end()) return std::nullopt;
    return grid->second;
}

bool TmuxNativeAttachmentCoordinator::readPane(const TabID& tab, const PaneID& pane,
                                               SnapshotCompletion completion) {
    // One snapshot at a time. On false the completion is never called; on true it is called later,
    // provided the coordinator still lives by then.
    if (snapshotInFlight_ || !visibleEpoch_) return false;
    const std::uint64_t epoch = *visibleEpoch_;
    const auto session = mailbox_->sessionFor(epoch);
    if (!session) return false;
    const auto grid = visibleGrid(tab, pane);
    if (!grid) return false;
    std::optional<TermPTY::TmuxPaneSnapshotRequest> request;
    try {
        request = TermPTY::TmuxPaneSnapshotRequest::make(*session, tab.rawValue, pane.rawValue,
                                                         grid->rows);
    } catch (const TermPTY::TmuxPaneSnapshotRequest::Failure&) {
        return false;
    }
    std::weak_ptr<TmuxNativeAttachmentCoordinator> weak = weak_from_this();
    snapshotInFlight_ = client_->requestPaneSnapshot(
        *request, [weak, hop = hop_, epoch, session = *session, grid = *grid, tab, pane,
                   completion = std::move(completion)](Client::Result<std::string> result) {
            // Epoch, session and grid are carried along as they were when asked, for
            // snapshotAnswered() to compare with the state at arrival.
            hop([weak, epoch, session, grid, tab, pane, completion, result = std::move(result)] {
                if (auto self = weak.lock()) {
                    self->snapshotAnswered(epoch, session, grid, tab, pane, result, completion);
                }
            });
        });
    return snapshotInFlight_;
}

void TmuxNativeAttachmentCoordinator::snapshotAnswered(std::uint64_t epoch, std::uint32_t session,
                                                       GridSize grid, const TabID& tab,
                                                       const PaneID& pane,
                                                       Client::Result<std::string> result,
                                                       const SnapshotCompletion& completion) {
    // Cleared before the completion runs, so the completion may start the next readPane() itself.
    snapshotInFlight_ = false;
    // A pane of 24 rows when asked and 30 now fails the last test, and so does one no longer
    // visible, for which visibleGrid() gives nothing. The text is then replaced by a failure, as
    // it no longer fits what is shown.
    const bool stillShown = visibleEpoch_ == epoch && mailbox_->sessionFor(epoch) == session &&
                            visibleGrid(tab, pane) == grid;
    if (!stillShown) result = Failure{FailureCase::topologyChanged, {}};
    if (completion) completion(std::move(result));
}

}  // namespace TermMux
