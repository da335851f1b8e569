// A terminal whose program output is a byte stream its host supplies and whose input goes back
// to the host: an engine and a render flag, with every byte the engine encodes from keys, paste
// or typed text handed to the host's send callback. No process, no log, no exit.
// The engine's callbacks hold the two slots below and nothing else of the session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/Locked.h"
#include "TermEngine/engine/EngineEvent.h"
#include "TermSession/session/TerminalSurfaceSession.h"

namespace TermSession {

class StreamTerminalSession final : public TerminalSurfaceSession {
public:
    using Bytes = std::span<const std::uint8_t>;
    // Hands encoded input to the host; false means refused.
    using Send = std::function<bool(std::vector<std::uint8_t>)>;
    using OnResize = std::function<void(std::uint16_t columns, std::uint16_t rows)>;
    using EventObserver = std::function<void(const TermEngine::Event&)>;

    // Throws the engine's EngineError.
    StreamTerminalSession(std::uint16_t columns, std::uint16_t rows, Send send, OnResize onResize);

    // The session's own engine, for whoever made the session; the view and the application
    // go through the operations of TerminalSurfaceSession instead.
    const std::shared_ptr<TermEngine::TerminalEngine>& engine() const { return engine_; }
    RenderFlag& needsRender() const override { return *needsRender_; }
    bool concealsInputComposition() const override { return true; }
    // Ignored when columns or rows is 0.
    void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                std::uint32_t cellHeight) override;
    // Keeps only the first handler: a stream has no exit status.
    void setFailureHandlers(Rejected onRejected, ExitObservationFailed onExitObservationFailure) override;

    // Program output; any thread.
    void feed(Bytes bytes);
    void setEventObserver(std::optional<EventObserver> observer);
    void setFailureHandler(std::optional<Rejected> handler);

private:
    const std::shared_ptr<TermEngine::TerminalEngine>& forwardedEngine() const override {
        return engine_;
    }

    using FailureSlot = OmbryCommon::Locked<std::optional<Rejected>>;
    using ObserverSlot = OmbryCommon::Locked<std::optional<EventObserver>>;

    std::shared_ptr<RenderFlag> needsRender_;
    std::shared_ptr<FailureSlot> failure_;
    std::shared_ptr<ObserverSlot> eventObserver_;
    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    Send send_;
    OnResize onResize_;
};

}  // namespace TermSession
