#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Locked.h"
#include "platform/dispatch/DispatchSource.h"
#include "platform/dispatch/SerialQueue.h"
#include "pty/SessionTransport.h"
#include "pty/process/PTYChild.h"

namespace TermPTY {

// An ssh child that attaches tmux in control mode, read-only, spoken to over three plain pipes.
// It starts the child with a clean descriptor table and signal state, requires that standard
// output opens with tmux's control-mode opener, lets through to tmux only the read-only commands
// of the control client (the two listings, the pane capture and detach), counts and discards
// standard error, records the first failure, and ends the child SIGTERM first, SIGKILL after.
//
// Invariants: nothing is delivered before the 7-byte opener, which is then delivered alone; a
// command is written only after the opener and before any shutdown, whole or not at all; pane
// input is always refused; onOutputEnded comes once, before the exit callback, which comes at
// most once; every callback runs on the queue "ombry.tmux-preview-pipes".
class TmuxPreviewPipeTransport final
    : public SessionTransport,
      public std::enable_shared_from_this<TmuxPreviewPipeTransport> {
  public:
    using Environment = std::map<std::string, std::string>;
    using Clock = std::chrono::steady_clock;

    static constexpr const char* queueLabel = "ombry.tmux-preview-pipes";
    static constexpr std::string_view opener = "\033P1000p";
    static constexpr std::size_t readSize = 4096;
    static constexpr std::size_t diagnosticLimit = 65536;
    static constexpr Clock::duration startupTimeout = std::chrono::seconds(5);
    static constexpr Clock::duration pipesAfterExit = std::chrono::seconds(1);
    // Graceful end: the termination signal, then SIGKILL, each after its delay.
    static constexpr Clock::duration gracefulTerminationDelay = std::chrono::seconds(1);
    static constexpr Clock::duration gracefulKillDelay = std::chrono::seconds(2);
    // Forced end: the termination signal at once, SIGKILL after this.
    static constexpr Clock::duration forcedKillDelay = std::chrono::seconds(1);

    struct Failure {
        enum class Case : std::uint8_t {
            startFailed,       // the child did not start (code: the failing step's errno)
            readFailed,        // a read failed (code: its errno)
            invalidOpener,     // standard output did not open with the opener
            startupEnded,      // output ended or the child exited before the opener
            startupTimedOut,   // no complete opener within startupTimeout
            diagnosticsLimit,  // more than diagnosticLimit bytes on standard error
        };
        Case failureCase = Case::startFailed;
        std::int32_t code = 0;  // startFailed and readFailed only
        bool operator==(const Failure&) const = default;
    };

    // What the preview window reads to explain a failed attachment.
    struct Diagnostic {
        std::size_t receivedBytes = 0;   // saturates at diagnosticLimit
        std::optional<Failure> failure;  // the first one
        bool operator==(const Diagnostic&) const = default;
    };

    // Stores the program (an absolute path), its arguments after the path (not empty) and its
    // whole environment; nothing starts before start().
    static std::shared_ptr<TmuxPreviewPipeTransport> create(std::string executable,
                                                            std::vector<std::string> arguments,
                                                            Environment environment);
    // Sets stopped, cancels the sources and kills a child whose exit is not yet known.
    ~TmuxPreviewPipeTransport() override;
    TmuxPreviewPipeTransport(const TmuxPreviewPipeTransport&) = delete;
    TmuxPreviewPipeTransport& operator=(const TmuxPreviewPipeTransport&) = delete;

    Diagnostic diagnostic();

    // Exactly the commands this transport lets through: the window and pane listings, detach and
    // a pane capture, byte for byte as the control client renders them.
    static bool isAdmittedCommand(Bytes bytes);

    void start() override;
    // Same as admitInput; a refusal is told by admitInput's result alone.
    void write(Bytes bytes) override;
    // True only for an admitted command written whole after the opener and before the end.
    bool admitInput(Bytes bytes) override;
    // The control-mode stream has no terminal size.
    void resize(SessionTransportSize size) override;
    // Forced shutdown, queued once.
    void terminate() override;

  private:
    struct Input {
        bool started = false;
        bool stopped = false;
        bool terminationQueued = false;
        bool open = false;
        std::optional<int> fd;
    };
    enum class Shutdown : std::uint8_t { graceful, forced };

    TmuxPreviewPipeTransport(std::string executable, std::vector<std::string> arguments,
                             Environment environment);

    // On io_ only.
    void begin();
    OmbryDispatch::DispatchSource watch(int fd, bool control);
    void readable(int fd, bool control);
    void takeOutput(const std::uint8_t* data, std::size_t count);
    void takeDiagnostic(std::size_t count);
    void sourceEnded(bool control);
    void childExited(PTYChild::Outcome outcome);
    void shutdown(Shutdown kind);
    void deliverExit();
    void record(Failure failure);
    void stopInput();
    template <typename Body>
    OmbryDispatch::DispatchSource later(Clock::duration delay, Body body);

    OmbryCommon::Locked<Input> input_;
    OmbryCommon::Locked<Diagnostic> diagnostic_;
    std::shared_ptr<OmbryDispatch::SerialQueue> io_;
    const std::string executable_;
    const std::vector<std::string> arguments_;
    const Environment environment_;
    // Everything below is touched only on io_ (and by the destructor).
    std::shared_ptr<PTYChild> child_;
    OmbryDispatch::DispatchSource controlSource_;
    OmbryDispatch::DispatchSource diagnosticSource_;
    OmbryDispatch::DispatchSource startupTimer_;
    OmbryDispatch::DispatchSource pipesTimer_;
    std::size_t openerOffset_ = 0;
    bool outputEnded_ = false;
    std::optional<PTYChild::Outcome> exit_;
};

}  // namespace TermPTY
