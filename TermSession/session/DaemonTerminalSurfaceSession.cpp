/*
 * Couples one terminal engine to one connection with the session daemon. Output arrives on the
 * transport's queue, is parsed by the engine and counted, and the count goes back to the daemon;
 * input and the engine's replies travel the other way. The phase in the locked state decides which
 * calls take effect, so a repeated ready, end or exit is ignored. The observer and the rejection
 * handler are copied out under the state lock and called after its release, so they may call the
 * session again.
 */
#include "TermSession/session/DaemonTerminalSurfaceSession.h"

#include <utility>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermSession {

using TermPTY::SessionTransportSize;

// Wiring is a second step because weak_from_this is still empty inside the constructor: callbacks
// bound there would never find their session.
std::shared_ptr<DaemonTerminalSurfaceSession> DaemonTerminalSurfaceSession::create(
    std::uint16_t columns, std::uint16_t rows,
    std::shared_ptr<TermPTY::DaemonSurfaceTransport> transport) {
    auto session = std::make_shared<DaemonTerminalSurfaceSession>(Made{}, columns, rows,
                                                                  std::move(transport));
    session->wire();
    return session;
}

DaemonTerminalSurfaceSession::DaemonTerminalSurfaceSession(
    Made, std::uint16_t columns, std::uint16_t rows,
    std::shared_ptr<TermPTY::DaemonSurfaceTransport> transport)
    : needsRender_(std::make_shared<RenderFlag>()),
      transport_(std::move(transport)),
      engine_(std::make_shared<TermEngine::TerminalEngine>(columns, rows, scrollbackBytes)) {
    // A new session waits for the daemon's first output before it draws.
    needsRender_->consume();
}

DaemonTerminalSurfaceSession::~DaemonTerminalSurfaceSession() { detach(); }

// The callbacks hold the session weakly. It owns the engine and the transport pointer, so a strong
// capture would close a cycle and the destructor, which detaches, would not run. Once the session
// is gone, input is answered with false and the other callbacks do nothing.
void DaemonTerminalSurfaceSession::wire() {
    const std::weak_ptr<DaemonTerminalSurfaceSession> weak = weak_from_this();
    const auto input = [weak](std::span<const std::uint8_t> bytes) {
        const auto self = weak.lock();
        return self && self->sendInput(bytes);
    };
    engine_->admitInputToPTY = input;
    engine_->writeToPTY = [input](std::span<const std::uint8_t> bytes) { input(bytes); };
    engine_->replyToPTY = [weak](std::span<const std::uint8_t> bytes) {
        if (const auto self = weak.lock()) self->sendReply(bytes);
    };
    // Refusals are reported by sendInput; the transport must call nothing back under our lock.
    transport_->onWriteRejected = nullptr;
    // The locked pointer keeps the session alive for the whole step, even if its last outside
    // owner lets go meanwhile.
    const auto bind = [weak](auto step) {
        return [weak, step](auto... arguments) {
            if (const auto self = weak.lock()) ((*self).*step)(arguments...);
        };
    };
    transport_->onReady = bind(&DaemonTerminalSurfaceSession::transportReady);
    transport_->onAttachmentClosed = bind(&DaemonTerminalSurfaceSession::transportAttachmentClosed);
    transport_->onOutput = bind(&DaemonTerminalSurfaceSession::transportOutput);
    transport_->onOutputEnded = bind(&DaemonTerminalSurfaceSession::transportOutputEnded);
    transport_->onExit = bind(&DaemonTerminalSurfaceSession::transportExit);
    transport_->onExitObservationFailure =
        bind(&DaemonTerminalSurfaceSession::transportExitObservationFailure);
}

bool DaemonTerminalSurfaceSession::sendInput(std::span<const std::uint8_t> bytes) {
    Rejected rejected;
    // Phase check and admission share one lock, so no input is admitted once a detach request is
    // recorded. The transport is not asked at all unless the session is ready.
    const bool accepted = state_.withLock([&](State& state) {
        const bool admitted = state.phase == Phase::ready && !state.detachRequested &&
                              transport_->admitInput(bytes);
        if (!admitted && state.rejected) rejected = *state.rejected;
        return admitted;
    });
    if (!accepted && rejected) rejected();
    return accepted;
}

void DaemonTerminalSurfaceSession::sendReply(std::span<const std::uint8_t> bytes) {
    // Replies are made while a chunk is being parsed, so position still counts only the bytes
    // before that chunk. A command number of 0 stands for output outside any command.
    const TermPTY::ReplyOrigin origin{progress_.position, engine_->commandOutputNumber(),
                                      progress_.chunkLength};
    const bool sent = state_.withLock([&](State& state) {
        return state.phase == Phase::ready && !state.detachRequested &&
               transport_->sendReply(bytes, origin);
    });
    // Only a reply that went out is remembered; a dropped one gives reportParsed nothing to follow
    // up.
    if (sent && origin.command != 0) progress_.answeredCommand = origin.command;
    if (sent && origin.command == 0) progress_.answeredOutsideCommands = true;
}

void DaemonTerminalSurfaceSession::reportParsed() {
    const std::uint64_t ended = engine_->commandsEndedThrough();
    // Silent while nothing new ended and no sent reply is open. With 4 reported as ended and a
    // reply sent for command 5, 5 > 4 causes a report after each chunk; when 5 ends, one more
    // report goes out, and then 5 <= 5 is quiet again.
    if (ended == progress_.reportedEnded && progress_.answeredCommand <= ended &&
        !progress_.answeredOutsideCommands)
        return;
    const bool sent = state_.withLock([&](State& state) {
        return state.phase == Phase::ready && !state.detachRequested &&
               transport_->sendParsed(progress_.position, ended);
    });
    // One not sent is reported after the next chunk.
    if (!sent) return;
    progress_.reportedEnded = ended;
    progress_.answeredOutsideCommands = false;
}

bool DaemonTerminalSurfaceSession::start(Observer observer) {
    const bool starting = state_.withLock([&](State& state) {
        if (state.phase != Phase::idle || state.detachRequested) return false;
        state.observer = std::move(observer);
        state.phase = Phase::connecting;
        return true;
    });
    // The phase is already connecting here, since transportReady ignores a transport that gets
    // ready in any other phase. The call stays outside the state lock because the callbacks take
    // that lock.
    if (starting) transport_->start();
    return starting;
}

void DaemonTerminalSurfaceSession::resize(std::uint16_t columns, std::uint16_t rows,
                                          std::uint32_t cellWidth, std::uint32_t cellHeight) {
    if (columns == 0 || rows == 0) return;
    const SessionTransportSize size{columns, rows, TransportPixels::of(columns, cellWidth),
                                    TransportPixels::of(rows, cellHeight)};
    // The gate spans both resizes. Without it, two concurrent calls could reach the engine in one
    // order and the daemon in the other, leaving them with different grids.
    resizeGate_.withLock([&](std::monostate&) {
        engine_->resize(columns, rows, cellWidth, cellHeight);
        state_.withLock([&](State& state) {
            // Recorded in every phase, the latest size replacing the one before, so transportReady
            // has it to send.
            state.grid = size;
            if (state.phase == Phase::ready && !state.detachRequested) transport_->resize(size);
        });
    });
    needsRender_->signal();
}

void DaemonTerminalSurfaceSession::transportReady() {
    std::optional<Observer> observer;
    state_.withLock([&](State& state) {
        if (state.phase != Phase::connecting || state.detachRequested) return;
        state.phase = Phase::ready;
        // Sent in the same locked step that sets ready: a concurrent resize either recorded its
        // grid before this, or finds ready afterwards and sends it itself.
        if (state.grid) transport_->resize(*state.grid);
        observer = state.observer;
    });
    if (observer && *observer) (*observer)(Event{Event::Ready{}});
}

void DaemonTerminalSurfaceSession::transportOutput(std::span<const std::uint8_t> bytes) {
    const bool ready = state_.withLock([](State& state) { return state.phase == Phase::ready; });
    // Counted as the daemon counts what it sent, parsed or not.
    if (!ready || bytes.empty()) {
        progress_.position += bytes.size();
        return;
    }
    // Set before feeding, because replies made during the feed read it. With position 1000 and a
    // chunk of 200 bytes, replies carry 1000 and 200; position moves on only after the feed, so
    // the report that follows says 1200.
    progress_.chunkLength = bytes.size();
    engine_->feedOutput(bytes);
    progress_.position += bytes.size();
    reportParsed();
    needsRender_->signal();
}

void DaemonTerminalSurfaceSession::transportOutputEnded() {
    std::optional<Observer> observer;
    const bool changed = state_.withLock([&](State& state) {
        // Idle counts only after a detach request: a session let go before start still gets to the
        // end of its output, while an end in plain idle is ignored.
        const bool ends = state.phase == Phase::connecting || state.phase == Phase::ready ||
                          (state.phase == Phase::idle && state.detachRequested);
        if (!ends) return false;
        state.phase = Phase::outputEnded;
        observer = state.observer;
        return true;
    });
    if (!changed) return;
    needsRender_->signal();
    if (observer && *observer) (*observer)(Event{Event::OutputEnded{}});
}

void DaemonTerminalSurfaceSession::transportExit(std::int32_t status) {
    std::optional<Observer> observer;
    const bool changed = state_.withLock([&](State& state) {
        // Exit and observation failure both need outputEnded and both move on to finished, so
        // whichever comes first wins and the second is ignored. The observer is copied, not taken,
        // as the closing event still needs it.
        if (state.phase != Phase::outputEnded) return false;
        state.phase = Phase::finished;
        observer = state.observer;
        return true;
    });
    if (changed && observer && *observer) (*observer)(Event{Event::Exit{status}});
}

void DaemonTerminalSurfaceSession::transportExitObservationFailure(std::int32_t code) {
    std::optional<Observer> observer;
    const bool changed = state_.withLock([&](State& state) {
        if (state.phase != Phase::outputEnded) return false;
        state.phase = Phase::finished;
        observer = state.observer;
        return true;
    });
    if (changed && observer && *observer) (*observer)(Event{Event::ExitObservationFailure{code}});
}

void DaemonTerminalSurfaceSession::transportAttachmentClosed() {
    std::optional<Observer> observer;
    const bool changed = state_.withLock([&](State& state) {
        if (state.phase == Phase::closed) return false;
        state.phase = Phase::closed;
        // Taken out rather than copied: this is the last event, and whatever the observer captured
        // is released when this call returns, outside the lock.
        observer = std::exchange(state.observer, std::nullopt);
        return true;
    });
    if (changed && observer && *observer) (*observer)(Event{Event::AttachmentClosed{}});
}

void DaemonTerminalSurfaceSession::setFailureHandlers(Rejected onRejected, ExitObservationFailed) {
    // The replaced handler is carried out of the lock before it is destroyed, since destroying its
    // captures may run code that uses this session.
    std::optional<Rejected> old = state_.withLock([&](State& state) {
        return std::exchange(state.rejected, std::optional<Rejected>{std::move(onRejected)});
    });
    old.reset();
}

bool DaemonTerminalSurfaceSession::isReady() const {
    // A snapshot that may be outdated on return; sendInput checks the same conditions again under
    // the lock.
    return state_.withLock(
        [](State& state) { return state.phase == Phase::ready && !state.detachRequested; });
}

DaemonTerminalSurfaceSession::Phase DaemonTerminalSurfaceSession::phase() const {
    return state_.withLock([](State& state) { return state.phase; });
}

bool DaemonTerminalSurfaceSession::requestDetach() { return detach(); }

bool DaemonTerminalSurfaceSession::detach() {
    // Setting the flag under the lock picks one caller to terminate the transport, however many
    // ask, the destructor included. The phase stays as it is; the transport's later callbacks move
    // it on.
    const bool detaching = state_.withLock([](State& state) {
        if (state.detachRequested || state.phase == Phase::finished || state.phase == Phase::closed) {
            return false;
        }
        state.detachRequested = true;
        return true;
    });
    if (detaching) transport_->terminate();
    return detaching;
}

}  // namespace TermSession
