#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/DispatchSource.h"
#include "pty/process/PTYProcess.h"
#include "pty/server/SessionDaemonAttachment.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermPTY {

// The session daemon's event loop on its serial queue "ombry.session-daemon": owns the listening
// socket, the shell's PTYProcess and the attachment of the one client, and moves bytes between
// them until the shell has exited or the daemon is told to stop. A connection that comes while a
// client is attached waits (one at a time, at most the hello deadline) and is served once that
// client has gone.
//
// Back-pressure, not loss: while the client's queue could not take one more read of output and
// the frames that end a session, the pseudo-terminal is not read, so the program blocks as on a
// slow terminal; reading resumes once the queue has drained to half. A client is closed only
// when it stopped reading: its queue made no progress for the write stall deadline and its
// socket holds no fewer unread bytes than when the deadline was set; every write that moves
// bytes, and every read of the client's that the socket shows, extends it.
//
// A client that attaches after another sees the program draw its screen again at once: its first
// resize makes the program redraw (a terminal of the same size sends no SIGWINCH, so the size is
// one row off until the program answered with output, or redrawPatience passed).
//
// A client's replies say where in the output it sent that client their query stood, and which
// of its commands asked; the reactor turns both into the terminal's own counts (the client's
// output starts where its first output frame did; its commands are numbered after those of the
// clients before it), so that the terminal ties each reply to the program that asked.
class SessionDaemonReactor final : public std::enable_shared_from_this<SessionDaemonReactor> {
  public:
    static constexpr const char* queueLabel = "ombry.session-daemon";
    static constexpr int acceptBatch = 8;
    // Read turns a client that has closed its end gets, before a new connection is judged, to
    // deliver its last frames and be let go (a socket's buffer takes a few).
    static constexpr int departureReadTurns = 16;
    static constexpr std::chrono::seconds helloDeadline{2};
    static constexpr std::chrono::seconds writeStallDeadline{2};
    static constexpr std::chrono::seconds startupDelay{3};
    static constexpr std::chrono::milliseconds redrawPatience{250};
    // Room the client's queue must keep for the next read of output (one full read buffer,
    // framed) and the end of output and exit frames after it.
    static constexpr std::int64_t outputReserveBytes =
        PTYProcess::readBufferSize + 3 * SessionDaemonWire::headerSize +
        SessionDaemonWire::statusLength;
    static constexpr std::size_t outputReserveFrames = 3;

    struct Completion {
        enum class Kind : std::uint8_t { child, ownerShutdown };
        Kind kind = Kind::ownerShutdown;
        SessionDaemonAttachment::Exit exit;  // child
        bool operator==(const Completion&) const = default;
    };

    enum class PTYStartup : std::uint8_t { immediate, afterFirstAuthenticatedGrant };

    using CompletionHandler = std::function<void(Completion)>;

    // Creates the listener (throws its SessionDaemonSocket::Failure; the process is then not
    // started) and returns once the socket is watched. The reactor runs on the given queue, or
    // on one of its own; a process created on the same queue hands over its output in place.
    static std::shared_ptr<SessionDaemonReactor> create(
        std::shared_ptr<PTYProcess> process, const SessionDaemonSocket::Endpoint& endpoint,
        SessionDaemonHandshake::Capability capability, PTYStartup startup,
        CompletionHandler onCompletion, std::shared_ptr<OmbryDispatch::SerialQueue> queue = nullptr);

    ~SessionDaemonReactor();
    SessionDaemonReactor(const SessionDaemonReactor&) = delete;
    SessionDaemonReactor& operator=(const SessionDaemonReactor&) = delete;

    // Ends the session from any thread: the pending exit if the shell has exited, otherwise an
    // owner shutdown that terminates the shell. Does nothing once the session has ended.
    void stop();

  private:
    using Clock = std::chrono::steady_clock;
    struct ClientWatch;
    using Event = SessionDaemonAttachment::PTYEvent;

    SessionDaemonReactor(std::shared_ptr<PTYProcess> process,
                         SessionDaemonHandshake::Capability capability,
                         CompletionHandler onCompletion,
                         std::shared_ptr<OmbryDispatch::SerialQueue> queue);

    void setUp(std::shared_ptr<SessionDaemonSocket::Listener> listener, PTYStartup startup);
    void wireProcess();
    void deferredStart();
    void acceptConnections(SessionDaemonSocket::Listener& listener);
    void attachClient(std::shared_ptr<SessionDaemonSocket::Peer> peer,
                      SessionDaemonAttachment::ConnectionRef connection);
    // The one connection that came while a client is attached waits for it to go.
    void holdWaiting(std::shared_ptr<SessionDaemonSocket::Peer> peer);
    void releaseWaiting();
    void admitWaiting();
    void readReady(const std::shared_ptr<ClientWatch>& watch);
    void writeReady(const std::shared_ptr<ClientWatch>& watch);
    // One write turn for the client and what follows from it (progress, the first grant, a
    // close); false when the client was dropped.
    bool flushClient(ClientWatch& watch);
    void deadlineCheck(const std::shared_ptr<ClientWatch>& watch);
    // Whether the client is past a deadline and shows no sign of reading (which extends it).
    bool overdue(ClientWatch& watch);
    void extendWriteDeadline(ClientWatch& watch);
    void updateClientWatch();
    void updateOutputFlow();
    void rescheduleTimer(ClientWatch& watch);
    void dropClient();
    void handlePTYEvent(Event event);
    // A client's resize; the first of a client that is not the first one also asks for a redraw.
    void resizeProgram(ClientWatch& watch, SessionTransportSize size);
    // Gives the program back its size after a redraw was asked for.
    void finishRedraw();
    void endCheck();
    void finish(Completion completion);
    // Runs a process callback's work on the queue, waiting for it.
    void onQueue(const std::function<void(SessionDaemonReactor&)>& work);
    // A client's count of its output and number of its command, as the terminal counts them.
    std::optional<std::uint64_t> terminalPosition(const ClientWatch& watch,
                                                  std::uint64_t position) const;
    std::uint64_t terminalCommand(const ClientWatch& watch, std::uint64_t command);

    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    SessionDaemonAttachment coordinator_;
    CompletionHandler onCompletion_;
    std::shared_ptr<PTYProcess> process_;
    OmbryDispatch::DispatchSource listenerSource_;
    OmbryDispatch::DispatchSource startupTimer_;
    std::shared_ptr<ClientWatch> client_;
    std::shared_ptr<SessionDaemonSocket::Peer> waiting_;  // closed when released
    OmbryDispatch::DispatchSource waitingTimer_;
    std::optional<SessionDaemonAttachment::Exit> pendingExit_;
    bool stopped_ = false;
    bool outputSuspended_ = false;  // the pseudo-terminal is not read: the client is behind
    bool flushPosted_ = false;      // queued output is written once the current work is done
    bool clientServed_ = false;     // a client was granted before
    std::optional<SessionTransportSize> redrawSize_;  // the size to give back after a redraw
    std::uint64_t outputRead_ = 0;                    // bytes of output the process delivered
    std::uint64_t commandsKnown_ = 0;  // the highest command number given to the terminal
    OmbryDispatch::DispatchSource redrawTimer_;
};

}  // namespace TermPTY
