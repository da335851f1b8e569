// What a persistent-terminal window draws and drives when its shell lives in the session
// daemon: an engine fed by the daemon's output over a daemon client transport, input sent back
// as input frames, grid changes passed on, and the connection's progress reported to one
// observer. Closing the window, or dropping the session, detaches instead of ending the shell.
//
// Phases: idle -> connecting (start) -> ready (transport ready) -> outputEnded -> finished
// (exit reported) -> closed (attachment closed, from any phase). An observer sees, for the one
// connection a session serves: ready (when the daemon accepted), outputEnded, at most one of
// exit and exitObservationFailure, and attachmentClosed last.
//
// Lock order: the resize gate, then the engine's lock (taken and released by its resize), then
// the state lock, then the transport's own lock. Only admitInput and resize of the transport
// are called inside the state lock; they call nothing back (onWriteRejected is cleared).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "pty/DaemonSurfaceTransport.h"
#include "common/Locked.h"
#include "pty/SessionTransportSize.h"
#include "TermSession/session/TerminalSurfaceSession.h"

namespace TermSession {

class DaemonTerminalSurfaceSession final
    : public TerminalSurfaceSession,
      public std::enable_shared_from_this<DaemonTerminalSurfaceSession> {
public:
    enum class Phase { idle, connecting, ready, outputEnded, finished, closed };

    struct Event {
        struct Exit {
            std::int32_t status;
            friend bool operator==(const Exit&, const Exit&) = default;
        };
        struct ExitObservationFailure {
            std::int32_t code;
            friend bool operator==(const ExitObservationFailure&, const ExitObservationFailure&) = default;
        };
        struct Ready {
            friend bool operator==(const Ready&, const Ready&) = default;
        };
        struct OutputEnded {
            friend bool operator==(const OutputEnded&, const OutputEnded&) = default;
        };
        struct AttachmentClosed {
            friend bool operator==(const AttachmentClosed&, const AttachmentClosed&) = default;
        };
        std::variant<Exit, ExitObservationFailure, Ready, OutputEnded, AttachmentClosed> value;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // Runs on the transport's queue; the owner moves events to its own thread.
    using Observer = std::function<void(const Event&)>;

    static constexpr std::int64_t scrollbackBytes = 67108864;

    // Makes the engine (throws its EngineError) and wires engine and transport.
    static std::shared_ptr<DaemonTerminalSurfaceSession> create(
        std::uint16_t columns, std::uint16_t rows,
        std::shared_ptr<TermPTY::DaemonSurfaceTransport> transport);
    // Detaches (as requestDetach) so that dropping a session never ends the shell.
    ~DaemonTerminalSurfaceSession() override;
    DaemonTerminalSurfaceSession(const DaemonTerminalSurfaceSession&) = delete;
    DaemonTerminalSurfaceSession& operator=(const DaemonTerminalSurfaceSession&) = delete;

    // The session's own engine, for whoever made the session; the view and the application
    // go through the operations of TerminalSurfaceSession instead.
    const std::shared_ptr<TermEngine::TerminalEngine>& engine() const { return engine_; }
    RenderFlag& needsRender() const override { return *needsRender_; }
    bool concealsInputComposition() const override { return true; }
    // Ignored when columns or rows is 0; recorded while connecting and sent once ready.
    void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                std::uint32_t cellHeight) override;
    // Only a rejection is passed on: an exit that could not be observed reaches the observer,
    // whose window says what became of the session (its daemon may have died).
    void setFailureHandlers(Rejected onRejected, ExitObservationFailed) override;

    // Starts the transport once, from idle without a detach request; answers whether it did.
    bool start(Observer observer);
    // Ready and no detach requested: typing and pasting may send.
    bool isReady() const;
    // Asks the daemon to keep the shell and let this session go; answers whether it started.
    bool requestDetach();
    Phase phase() const;

private:
    const std::shared_ptr<TermEngine::TerminalEngine>& forwardedEngine() const override {
        return engine_;
    }

    struct State {
        Phase phase = Phase::idle;
        bool detachRequested = false;
        std::optional<TermPTY::SessionTransportSize> grid;
        std::optional<Observer> observer;
        std::optional<Rejected> rejected;
    };
    struct Made {
        explicit Made() = default;
    };

public:
    DaemonTerminalSurfaceSession(Made, std::uint16_t columns, std::uint16_t rows,
                                 std::shared_ptr<TermPTY::DaemonSurfaceTransport> transport);

private:
    void wire();
    bool sendInput(std::span<const std::uint8_t> bytes);
    // An answer to the program's query: dropped quietly when it cannot be sent.
    void sendReply(std::span<const std::uint8_t> bytes);
    // After a chunk is parsed: tells the daemon how far, while it needs to know (a command
    // ended, one whose replies were sent goes on, or a reply outside any command's output was
    // sent: whose it is may wait for the parse).
    void reportParsed();
    void transportReady();
    void transportOutput(std::span<const std::uint8_t> bytes);
    void transportOutputEnded();
    void transportExit(std::int32_t status);
    void transportExitObservationFailure(std::int32_t code);
    void transportAttachmentClosed();
    bool detach();

    std::shared_ptr<RenderFlag> needsRender_;
    std::shared_ptr<TermPTY::DaemonSurfaceTransport> transport_;
    mutable OmbryCommon::Locked<State> state_;
    OmbryCommon::Locked<> resizeGate_;
    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    // How far the output delivered is parsed, on the transport's queue only (where output is
    // fed and replies are made).
    struct ParseProgress {
        std::uint64_t position = 0;         // bytes delivered before the chunk being parsed
        std::uint64_t chunkLength = 0;      // of the chunk being parsed
        std::uint64_t reportedEnded = 0;    // the last command number the daemon was told ended
        std::uint64_t answeredCommand = 0;  // the last command whose replies were sent
        bool answeredOutsideCommands = false;  // since the parse was last reported
    };
    ParseProgress progress_;
};

}  // namespace TermSession
