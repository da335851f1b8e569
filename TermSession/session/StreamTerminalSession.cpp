#include "TermSession/session/StreamTerminalSession.h"

#include "TermEngine/engine/TerminalEngine.h"

namespace TermSession {

StreamTerminalSession::StreamTerminalSession(std::uint16_t columns, std::uint16_t rows, Send send,
                                             OnResize onResize)
    : needsRender_(std::make_shared<RenderFlag>()),
      failure_(std::make_shared<FailureSlot>()),
      eventObserver_(std::make_shared<ObserverSlot>()),
      engine_(std::make_shared<TermEngine::TerminalEngine>(columns, rows,
                                                           TermEngine::TerminalEngine::kPaneScrollbackBytes)),
      send_(std::move(send)),
      onResize_(std::move(onResize)) {
    const auto admit = [send = send_, failure = failure_](Bytes bytes) {
        const bool accepted = send && send(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (!accepted) {
            const auto handler = failure->withLock([](std::optional<Rejected>& slot) { return slot; });
            if (handler && *handler) (*handler)();
        }
        return accepted;
    };
    engine_->admitInputToPTY = admit;
    engine_->writeToPTY = [admit](Bytes bytes) { admit(bytes); };
    engine_->onEvent = [observer = eventObserver_](const TermEngine::Event& event) {
        const auto run = observer->withLock([](std::optional<EventObserver>& slot) { return slot; });
        if (run && *run) (*run)(event);
    };
}

void StreamTerminalSession::feed(Bytes bytes) {
    engine_->feedOutput(bytes);
    needsRender_->signal();
}

void StreamTerminalSession::resize(std::uint16_t columns, std::uint16_t rows,
                                   std::uint32_t cellWidth, std::uint32_t cellHeight) {
    if (columns == 0 || rows == 0) return;
    engine_->resize(columns, rows, cellWidth, cellHeight);
    if (onResize_) onResize_(columns, rows);
    needsRender_->signal();
}

void StreamTerminalSession::setFailureHandlers(Rejected onRejected, ExitObservationFailed) {
    setFailureHandler(std::move(onRejected));
}

void StreamTerminalSession::setEventObserver(std::optional<EventObserver> observer) {
    eventObserver_->withLock([&](std::optional<EventObserver>& slot) { slot = std::move(observer); });
}

void StreamTerminalSession::setFailureHandler(std::optional<Rejected> handler) {
    failure_->withLock([&](std::optional<Rejected>& slot) { slot = std::move(handler); });
}

}  // namespace TermSession
