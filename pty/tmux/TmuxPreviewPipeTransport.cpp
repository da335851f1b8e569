// The preview transport's life: start, the read sources with the opener check, the child's exit,
// the two shutdowns and the admission of commands.
#include "pty/tmux/TmuxPreviewPipeTransport.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "pty/process/PTYProcess.h"
#include "pty/tmux/TmuxControlCommand.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"
#include "pty/tmux/TmuxPreviewPipeSpawn.h"

namespace TermPTY {
namespace {

using FailureCase = TmuxPreviewPipeTransport::Failure::Case;

// One write with SIGPIPE blocked on this thread: a child that closed its input gives EPIPE, and
// the signal that write raised is taken back, whatever the process does with SIGPIPE.
ssize_t writeWithoutSignal(int fd, const void* data, std::size_t count) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending belongs to someone else. It must stay pending, so the
    // signal is taken back only when there was none before the write.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(fd, data, count);
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasPending) {
        // A zero timeout makes this a poll, so it cannot hang when no signal is waiting.
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The calls after the write may change errno, so the write's own value is put back for the
    // caller.
    errno = error;
    return written;
}

}  // namespace

std::shared_ptr<TmuxPreviewPipeTransport> TmuxPreviewPipeTransport::create(
    std::string executable, std::vector<std::string> arguments, Environment environment) {
    return std::shared_ptr<TmuxPreviewPipeTransport>(new TmuxPreviewPipeTransport(
        std::move(executable), std::move(arguments), std::move(environment)));
}

TmuxPreviewPipeTransport::TmuxPreviewPipeTransport(std::string executable,
                                                   std::vector<std::string> arguments,
                                                   Environment environment)
    : io_(OmbryDispatch::SerialQueue::create(queueLabel)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      environment_(std::move(environment)) {}

TmuxPreviewPipeTransport::~TmuxPreviewPipeTransport() {
    // The handlers hold the transport weakly and can no longer reach it here, so no callback
    // reports this end.
    stopInput();
    controlSource_ = {};
    diagnosticSource_ = {};
    startupTimer_ = {};
    pipesTimer_ = {};
    if (child_ && !child_->outcome()) child_->terminate(true);
}

TmuxPreviewPipeTransport::Diagnostic TmuxPreviewPipeTransport::diagnostic() {
    return diagnostic_.withLock([](const Diagnostic& d) { return d; });
}

bool TmuxPreviewPipeTransport::isAdmittedCommand(Bytes bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text == TmuxControlCommand::listWindows || text == TmuxControlCommand::listPanes ||
        text == TmuxControlCommand::detachClient) {
        return true;
    }
    return TmuxPaneSnapshotRequest::recognise(bytes).has_value();
}

void TmuxPreviewPipeTransport::start() {
    // The flag is tested and set under one lock, so of several concurrent calls one queues begin.
    // After a stop, none does.
    const bool begins = input_.withLock([](Input& in) {
        if (in.started || in.stopped) return false;
        in.started = true;
        return true;
    });
    if (begins) io_->async([self = shared_from_this()] { self->begin(); });
}

void TmuxPreviewPipeTransport::write(Bytes bytes) {
    (void)admitInput(bytes);
}

bool TmuxPreviewPipeTransport::admitInput(Bytes bytes) {
    if (!isAdmittedCommand(bytes)) return false;
    // The lock is held across the write so that stopInput cannot close the descriptor midway and
    // let its number be reused for another file.
    return input_.withLock([&](Input& in) {
        if (!in.open || in.stopped || !in.fd) return false;
        const ssize_t written = writeWithoutSignal(*in.fd, bytes.data(), bytes.size());
        // The pipe is non-blocking. POSIX writes up to PIPE_BUF bytes (at least 512) whole or
        // fails with EAGAIN, so a capture command of at most 96 bytes is never split.
        return written == static_cast<ssize_t>(bytes.size());
    });
}

void TmuxPreviewPipeTransport::resize(SessionTransportSize) {}

void TmuxPreviewPipeTransport::terminate() {
    // Input stops at once on the calling thread; the rest of the shutdown waits its turn on io_.
    stopInput();
    const bool queue =
        input_.withLock([](Input& in) { return !std::exchange(in.terminationQueued, true); });
    if (queue) io_->async([self = shared_from_this()] { self->shutdown(Shutdown::forced); });
}

void TmuxPreviewPipeTransport::stopInput() {
    input_.withLock([](Input& in) {
        in.stopped = true;
        if (in.fd) ::close(*in.fd);
        // Emptying fd makes further calls harmless: the descriptor is closed once, though
        // terminate, shutdown and the destructor all come here.
        in.fd.reset();
    });
}

// A one-shot timer on io_ that holds the transport weakly; releasing the source cancels it, so
// a released transport leaves no timer for its queue to wait for.
template <typename Body>
OmbryDispatch::DispatchSource TmuxPreviewPipeTransport::later(Clock::duration delay, Body body) {
    auto timer = OmbryDispatch::DispatchSource::timer(io_, delay);
    timer.setEventHandler([weak = weak_from_this(), body = std::move(body)]() mutable {
        if (auto self = weak.lock()) body(*self);
    });
    timer.activate();
    return timer;
}

void TmuxPreviewPipeTransport::begin() {
    if (input_.withLock([](Input& in) { return in.stopped; })) return;
    TmuxPreviewPipeSpawn::Spawned spawned;
    try {
        spawned = PTYProcess::withSpawnLock(
            [&] { return TmuxPreviewPipeSpawn::spawn(executable_, arguments_, environment_); });
    } catch (const TmuxPreviewPipeSpawn::SpawnError& error) {
        record({FailureCase::startFailed, error.code});
        // With no child there will be no exit to deliver. The shutdown therefore reports the end
        // of output, and the failure callback is called directly after it.
        shutdown(Shutdown::forced);
        if (onExitObservationFailure) onExitObservationFailure(error.code);
        return;
    }
    child_ = PTYChild::create(spawned.pid, SIGTERM);
    // terminate may have run on another thread during the spawn. Testing stopped and storing fd
    // under one lock leaves two outcomes: stopInput finds the descriptor and closes it, or this
    // code sees the stop and closes all three itself.
    const bool stoppedMeanwhile = input_.withLock([&](Input& in) {
        if (in.stopped) return true;
        in.fd = spawned.write;
        return false;
    });
    if (stoppedMeanwhile) {
        for (const int fd : {spawned.write, spawned.control, spawned.diagnostic}) ::close(fd);
    } else {
        controlSource_ = watch(spawned.control, true);
        diagnosticSource_ = watch(spawned.diagnostic, false);
    }
    // The exit is passed on to io_, a serial queue, so childExited cannot run before begin has
    // returned. The queue is captured strongly to allow posting even when the transport is gone.
    child_->start({[weak = weak_from_this(), io = io_](PTYChild::Outcome outcome) {
        io->async([weak, outcome] {
            if (auto self = weak.lock()) self->childExited(outcome);
        });
    }});
    // This waits until the exit watch has started, so that the exit of the child ended here can
    // still be reported.
    if (stoppedMeanwhile) {
        shutdown(Shutdown::forced);
        return;
    }
    startupTimer_ = later(startupTimeout, [](TmuxPreviewPipeTransport& self) {
        // The timer is not cancelled when the opener arrives; it fires anyway and does nothing.
        if (self.outputEnded_ || self.openerOffset_ >= opener.size()) return;
        self.record({FailureCase::startupTimedOut, 0});
        self.shutdown(Shutdown::forced);
    });
}

OmbryDispatch::DispatchSource TmuxPreviewPipeTransport::watch(int fd, bool control) {
    auto source = OmbryDispatch::DispatchSource::read(io_, fd);
    source.setEventHandler([weak = weak_from_this(), fd, control] {
        if (auto self = weak.lock()) self->readable(fd, control);
    });
    // The source's cancellation closes the descriptor, never the reading code. Closing it while it
    // is still watched could let a new file take its number.
    source.setCancelHandler([fd] { ::close(fd); });
    source.activate();
    return source;
}

void TmuxPreviewPipeTransport::readable(int fd, bool control) {
    if (outputEnded_) return;
    std::array<std::uint8_t, readSize> buffer;
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
        // A wake-up with nothing to read is no failure; the next event tries again.
        if (errno == EAGAIN || errno == EINTR) return;
        record({FailureCase::readFailed, errno});
        shutdown(Shutdown::forced);
    } else if (count == 0) {
        sourceEnded(control);
    } else if (control) {
        takeOutput(buffer.data(), static_cast<std::size_t>(count));
    } else {
        takeDiagnostic(static_cast<std::size_t>(count));
    }
}

void TmuxPreviewPipeTransport::takeOutput(const std::uint8_t* data, std::size_t count) {
    if (openerOffset_ >= opener.size()) {
        if (onOutput) onOutput(Bytes(data, count));
        return;
    }
    std::size_t position = 0;
    while (openerOffset_ < opener.size() && position < count) {
        // The opener may arrive in pieces, and openerOffset_ remembers how much has matched. If a
        // first read brings 3 bytes and the next 10, the second completes the 7 with 4 bytes and
        // leaves 6 as ordinary output.
        if (data[position] != static_cast<std::uint8_t>(opener[openerOffset_])) {
            record({FailureCase::invalidOpener, 0});
            shutdown(Shutdown::forced);
            return;
        }
        ++openerOffset_;
        ++position;
    }
    if (openerOffset_ < opener.size()) return;
    // Input opens before the opener is delivered, so onOutput can already send a command from that
    // call. A stop that came earlier keeps it closed.
    input_.withLock([](Input& in) { in.open = !in.stopped; });
    if (onOutput) {
        // The opener is delivered from the constant because its bytes may have come in earlier
        // reads whose buffers are gone.
        onOutput(Bytes(reinterpret_cast<const std::uint8_t*>(opener.data()), opener.size()));
    }
    if (position < count && onOutput && !outputEnded_)
        onOutput(Bytes(data + position, count - position));
}

void TmuxPreviewPipeTransport::takeDiagnostic(std::size_t count) {
    const bool exceeded = diagnostic_.withLock([&](Diagnostic& d) {
        // Reaching the limit exactly is allowed: 65000 bytes and then 536 make 65536 and pass,
        // while one more byte ends the transport.
        const bool over = d.receivedBytes + count > diagnosticLimit;
        d.receivedBytes = over ? diagnosticLimit : d.receivedBytes + count;
        return over;
    });
    if (!exceeded) return;
    record({FailureCase::diagnosticsLimit, 0});
    shutdown(Shutdown::forced);
}

void TmuxPreviewPipeTransport::sourceEnded(bool control) {
    auto& source = control ? controlSource_ : diagnosticSource_;
    source.cancel();
    // An empty source doubles as the mark that its stream has ended; the tests below and in
    // childExited rely on it.
    source = {};
    if (control && openerOffset_ < opener.size()) record({FailureCase::startupEnded, 0});
    if (!controlSource_ && !diagnosticSource_) {
        shutdown(Shutdown::graceful);
    } else if (outputEnded_) {
        deliverExit();
    }
}

void TmuxPreviewPipeTransport::childExited(PTYChild::Outcome outcome) {
    exit_ = outcome;
    // This also holds after an earlier shutdown, which emptied both sources. The call then skips
    // the ending steps and the signals and only delivers the exit.
    if (!controlSource_ && !diagnosticSource_) {
        shutdown(Shutdown::graceful);
    } else if (outputEnded_) {
        deliverExit();
    }
    if (outputEnded_) return;
    // The pipes may still hold the last output; give them a moment to end by themselves.
    pipesTimer_ = later(pipesAfterExit, [](TmuxPreviewPipeTransport& self) {
        if (self.openerOffset_ < opener.size()) self.record({FailureCase::startupEnded, 0});
        self.shutdown(Shutdown::graceful);
    });
}

void TmuxPreviewPipeTransport::shutdown(Shutdown kind) {
    bool endedNow = false;
    // This block runs once, but shutdown may be called again: a forced one after a graceful one
    // still signals the child. The flag is set before the callback, so code called from there
    // finds the output already ended.
    if (!outputEnded_) {
        stopInput();
        controlSource_ = {};
        diagnosticSource_ = {};
        outputEnded_ = true;
        endedNow = true;
        if (onOutputEnded) onOutputEnded();
    }
    // The signals hold only the child, on the exit watch's queue: a released transport still
    // ends its child.
    const auto signalLater = [this](Clock::duration delay, bool force) {
        PTYChild::watchQueue()->after(delay, [child = child_, force] { child->terminate(force); });
    };
    if (kind == Shutdown::graceful) {
        // Signals are queued only by the call that ended the output, and only while no exit is
        // known. Both delays count from now, so SIGKILL follows the termination signal by one
        // second.
        if (endedNow && !exit_ && child_) {
            signalLater(gracefulTerminationDelay, false);
            signalLater(gracefulKillDelay, true);
        }
    } else if (child_) {
        child_->terminate(false);
        signalLater(forcedKillDelay, true);
    }
    deliverExit();
}

void TmuxPreviewPipeTransport::deliverExit() {
    // The exit and the end of output come in either order; whichever is second gets past this
    // test.
    if (!outputEnded_ || !exit_) return;
    const PTYChild::Outcome outcome = *exit_;
    // Clearing exit_ before the callbacks makes any later call return at the test above, so the
    // exit is reported once.
    exit_.reset();
    child_.reset();
    if (outcome.kind == PTYChild::Outcome::Kind::exited) {
        if (onExit) onExit(outcome.value);
    } else if (onExitObservationFailure) {
        onExitObservationFailure(outcome.value);
    }
}

void TmuxPreviewPipeTransport::record(Failure failure) {
    diagnostic_.withLock([&](Diagnostic& d) {
        // Later failures are often consequences of the first, so they do not replace it.
        if (!d.failure) d.failure = failure;
    });
}

}  // namespace TermPTY
