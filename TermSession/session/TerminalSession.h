// The session of a local pane: one engine, one shell on a pseudo-terminal, the pane's command
// log and render flag, and for integrated zsh launches the shell buffer stream and optionally
// the shell edit channel. Output goes from the process through the buffer stream, the output
// tap and the engine, then raises the render flag; input the engine encodes goes to the
// current process. Engine events become host events with the command they completed.
//
// Owned by a shared_ptr (std::make_shared or a subclass's own factory): callbacks it installs
// hold it weakly. Created stopped; start() starts the shell. Derivable: the application
// overrides didFinishCommand().
//
// Invariants: the connection box, the log, the tap slot and the flag each have their own lock;
// no two are held at once and no callback runs under one. The terminal is read on the process's
// queue and its output parsed on a queue of its own (an OutputHandOff): output, end of output
// and exit arrive there, in that order; engine events arrive there too, with the engine lock
// held, so event handlers must not call the engine synchronously. Failure callbacks arrive on
// the process's queue. While the pane has not got the keyboard both threads run at background
// priority, a relaunched process's too.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "TermEngine/engine/EngineEvent.h"
#include "TermSession/session/CommandLog.h"
#include "TermSession/session/TerminalLaunch.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermShell/buffer/ShellBufferStream.h"
#include "TermShell/edit/ShellEditChannel.h"
#include "common/Locked.h"
#include "pty/SessionTransportSize.h"

namespace TermPTY {
class PTYProcess;
}

namespace TermSession {

class OutputHandOff;

class TerminalSession : public TerminalSurfaceSession,
                        public std::enable_shared_from_this<TerminalSession> {
  public:
    using Bytes = std::span<const std::uint8_t>;
    using OutputTap = std::function<void(Bytes)>;
    // Told before any input reaches the process (keys, the engine's replies, sent text).
    using InputTap = std::function<void()>;

    // Why the shell's command line cannot be read now.
    struct ShellBufferAvailability {
        struct NotEnabled {};
        struct NotLocalForeground {};  // a program other than the shell owns the terminal
        struct HiddenInput {};         // a password prompt, or echo state unreadable
        struct AlternateScreen {};
        struct Available {};
        using Value = std::variant<TermShell::ShellBufferStream::Unavailable, NotEnabled,
                                   NotLocalForeground, HiddenInput, AlternateScreen, Available>;
        Value value;
        bool isAvailable() const { return std::holds_alternative<Available>(value); }
    };

    struct HostEvent {
        TermEngine::Event event;
        std::optional<CommandLog::Entry> completedCommand;  // only on the event that completed it
        friend bool operator==(const HostEvent&, const HostEvent&) = default;
    };

    using OnExit = std::function<void(std::int32_t)>;
    using OnHostEvent = std::function<void(const HostEvent&)>;
    using ShellEditCompletion = std::function<void(TermShell::ShellEditResult)>;

    static constexpr std::int64_t scrollbackBytes = 67108864;

    // Throws the failure of the part that failed (the edit channel's SetupFailure, the engine's
    // EngineError); nothing is left behind. The program is not spawned yet: start() does that.
    TerminalSession(std::uint16_t columns, std::uint16_t rows, TerminalLaunch launch,
                    bool shellEdits);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The session's own engine, for whoever made the session; the view and the application
    // go through the operations of TerminalSurfaceSession instead.
    const std::shared_ptr<TermEngine::TerminalEngine>& engine() const { return engine_; }

    // ---- TerminalSurfaceSession ----
    RenderFlag& needsRender() const override { return *needsRender_; }
    // The process's hidden-input state; true when it cannot be read.
    bool concealsInputComposition() const override;
    void resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                std::uint32_t cellHeight) override;
    void setFailureHandlers(Rejected onRejected,
                            ExitObservationFailed onExitObservationFailure) override;
    // The current process.
    std::shared_ptr<const void> currentProgram() const override;
    std::optional<bool> isInputHidden() const override;
    const TerminalLaunch* localLaunch() const override { return &launch_; }
    // sendText, when a process is attached.
    bool writeToLocalProcess(std::string_view bytes) override;
    void setKeyboardFocus(bool focused) override;
    void holdOutput(bool held) override;

    CommandLog& history() const { return *history_; }
    const TerminalLaunch& launch() const { return launch_; }
    // The engine takes the shell's command-line hints (integrated nushell, when the core agreed).
    bool shellCommandHintsEnabled() const { return shellCommandHintsEnabled_; }

    // The current process; none before start().
    std::shared_ptr<TermPTY::PTYProcess> process() const;
    // The current process's id; none without a process.
    std::optional<std::int32_t> processID() const;
    // The kernel's ids of the threads that read and parse the current process's output; empty
    // without a process.
    std::vector<pid_t> outputThreadIDs() const;
    // The shell's own process group is the terminal's foreground group; false when either is
    // unknown.
    bool shellOwnsTerminal() const;
    // Seconds from the current child's start to its end, or to now while it runs.
    double elapsedTime() const;
    // Whether the current child was started and has not ended (nor been ended).
    bool isRunning() const;
    ShellBufferAvailability shellBufferAvailability() const;
    std::optional<TermShell::ShellBufferSnapshot> shellBufferSnapshot() const;
    TermShell::ShellEditChannel::Availability shellEditAvailability() const;
    std::optional<std::filesystem::path> shellEditDirectory() const;
    // Replaces the shell's command line when it still shows `expected`; the completion runs
    // once, on the calling thread or on the channel's queue.
    void applyShellEdit(const TermShell::ShellBufferSnapshot& expected, std::string editableBuffer,
                        std::optional<std::int64_t> cursorUTF8Offset, std::stop_token cancellation,
                        ShellEditCompletion completion);

    void setOutputTap(std::optional<OutputTap> tap);
    void setInputTap(std::optional<InputTap> tap);

    // Spawns the program at the session's current size (the last resize, else the size it was
    // made with) and starts reading it; once only, and never after terminate(). Throws the
    // process's SpawnError (the session then has no process).
    void start(OnExit onExit, OnHostEvent onEvent);
    // Restarts an ended, non-integrated shell in place. False when refused (integrated launch,
    // edit channel, child still running, session closed). Throws the new process's SpawnError.
    bool relaunch(const std::function<void()>& beforeStart);
    // The UTF-8 bytes, unchanged, to the current process.
    void sendText(std::string_view text);
    // Ends the shell; final.
    void terminate();

  protected:
    // Called on the output's queue for each command an event completed, before the host's
    // event callback sees it.
    virtual void didFinishCommand(const CommandLog::Entry& entry);

  private:
    const std::shared_ptr<TermEngine::TerminalEngine>& forwardedEngine() const override {
        return engine_;
    }

    struct Connection;
    using ConnectionBox = OmbryCommon::Locked<Connection>;
    using TapSlot = OmbryCommon::Locked<std::optional<OutputTap>>;
    using InputTapSlot = OmbryCommon::Locked<std::optional<InputTap>>;

    // Wires the process's output through a new hand-off, which it answers.
    std::shared_ptr<OutputHandOff> attach(const std::shared_ptr<TermPTY::PTYProcess>& process);
    // Puts the output's threads at the priority the keyboard focus calls for.
    void applyOutputPriority();
    // The process's exit, after all of its output was parsed.
    static void exited(const std::shared_ptr<TermShell::ShellBufferStream>& stream,
                       const std::shared_ptr<TermShell::ShellEditChannel>& channel,
                       const std::weak_ptr<ConnectionBox>& weakConnection,
                       const std::weak_ptr<TermPTY::PTYProcess>& weakProcess,
                       std::int32_t status);

    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    std::shared_ptr<ConnectionBox> connection_;
    TerminalLaunch launch_;
    std::shared_ptr<TermShell::ShellBufferStream> shellBufferStream_;
    std::shared_ptr<TermShell::ShellEditChannel> shellEditChannel_;
    std::shared_ptr<RenderFlag> needsRender_;
    std::shared_ptr<CommandLog> history_;
    std::shared_ptr<TapSlot> outputTap_;
    std::shared_ptr<InputTapSlot> inputTap_;
    // Bytes of the current process's output parsed before the chunk being parsed, and that
    // chunk's length (on the parse thread): where the queries its replies answer stood.
    struct ParseProgress {
        std::atomic<std::uint64_t> position{0};
        std::atomic<std::uint64_t> chunkLength{0};
    };
    std::shared_ptr<ParseProgress> parseProgress_ = std::make_shared<ParseProgress>();
    bool shellCommandHintsEnabled_ = false;
};

}  // namespace TermSession
