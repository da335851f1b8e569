// The persistent-terminal window's events, status and close protocol over its session.
#include "TermMux/persistent/PersistentTerminalWindowModel.h"

namespace TermMux {

using SurfaceEvent = TermSession::DaemonTerminalSurfaceSession::Event;

PersistentTerminalWindowModel::PersistentTerminalWindowModel(
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
    std::function<void()> onClose, Status status, std::function<void()> closeNow,
    std::function<void()> bringToFront, std::function<void()> offerClose)
    : session_(std::move(session)),
      onClose_(std::move(onClose)),
      status_(std::move(status)),
      closeNow_(std::move(closeNow)),
      bringToFront_(std::move(bringToFront)),
      offerClose_(std::move(offerClose)) {
    // The callback is called before the constructor returns, so whatever it draws into must
    // already exist when the model is made.
    status_(PersistentTerminalWindowState::connectingText);
}

void PersistentTerminalWindowModel::handle(const SurfaceEvent& event) {
    using State = PersistentTerminalWindowState;
    // The three-way and simpler cases are picked at compile time by the alternative's type.
    // Whatever is not named here falls through to attachmentClosed, so a new alternative would be
    // taken for a closed connection without any compile error.
    const State::Event stateEvent = std::visit(
        [](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SurfaceEvent::Exit>) return State::Event::exit;
            if constexpr (std::is_same_v<T, SurfaceEvent::ExitObservationFailure>)
                return State::Event::exitObservationFailure;
            if constexpr (std::is_same_v<T, SurfaceEvent::Ready>) return State::Event::ready;
            if constexpr (std::is_same_v<T, SurfaceEvent::OutputEnded>)
                return State::Event::outputEnded;
            return State::Event::attachmentClosed;
        },
        event.value);
    // The ticket of an exited shell is removed by the controller's observer.
    auto effects = state_.handle(stateEvent);
    effects.removeTicket = false;
    apply(effects);
}

void PersistentTerminalWindowModel::daemonStopped() {
    apply(state_.handle(PersistentTerminalWindowState::Event::daemonStopped));
}

void PersistentTerminalWindowModel::ticketRemovalFinished(bool removed) {
    apply(state_.ticketRemovalFinished(removed));
}

bool PersistentTerminalWindowModel::shouldClose() {
    // The state fills the effects as well as the answer, and they are applied even when the answer
    // is false, so a refused close can still change the status or offer a choice.
    PersistentTerminalWindowState::Effects effects;
    const bool now = state_.shouldClose(effects);
    apply(effects);
    return now;
}

void PersistentTerminalWindowModel::willClose() {
    // The flag is set before the callbacks, so a nested or repeated call returns at once and
    // onClose_ runs at most once. It also stops apply from calling closeNow_ on a window already
    // closing.
    if (closed_) return;
    closed_ = true;
    session_->requestDetach();
    if (onClose_) onClose_();
}

void PersistentTerminalWindowModel::apply(const PersistentTerminalWindowState::Effects& effects) {
    // A null status leaves the shown text as it is. offerClose_ may be empty and is tested;
    // status_ and closeNow_ are called untested and must be set. Closing comes last, after the
    // detach request, because closeNow_ may lead back into willClose, which requests a detach
    // itself.
    if (effects.status) status_(effects.status);
    if (effects.offerClose && offerClose_) offerClose_();
    if (effects.detach) session_->requestDetach();
    if (effects.close && !closed_) closeNow_();
}

}  // namespace TermMux
