/*
 * Runs a program on a new pseudo-terminal and carries its output, input and exit. Creation spawns
 * under the spawn lock, makes the master non-blocking, assembles the object and starts the child's
 * watch; start() then installs the read source on the serial queue, where output is gathered,
 * attributed to a process group and handed to onOutput. Input goes through the writer, which owns
 * the master descriptor. The exit is reported only once both the end of output and the child's
 * outcome are known, in whichever order they come. Suspending and holding output set atomics and
 * post the change to the queue.
 */
#include "pty/process/PTYProcess.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "pty/process/CStringVector.h"
#include "pty/process/SpawnShims.h"

extern char** environ;

namespace TermPTY {
namespace {

// The assignments replace what the caller passed, while LANG is only a default: LANG=de_DE.UTF-8
// stays as it is.
void applyTerminalEnvironment(PTYProcess::Environment& environment) {
    environment["TERM"] = "xterm-256color";
    environment["COLORTERM"] = "truecolor";
    environment["TERM_PROGRAM"] = "Ombry";
    environment["TERM_PROGRAM_VERSION"] = "0.0.1";
    environment.try_emplace("LANG", "en_US.UTF-8");
}

// Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; entries without one are
// skipped. Of duplicate names the first is kept, since emplace does not overwrite, but an override
// replaces it.
PTYProcess::Environment inheritedEnvironment(const PTYProcess::Environment& overrides) {
    PTYProcess::Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    for (const auto& [key, value] : overrides) environment[key] = value;
    return environment;
}

struct PasswdEntry {
    std::string shell;
    std::string home;
};

std::optional<PasswdEntry> currentUserEntry() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 where it has no suggestion, hence the fallback size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small, so it doubles, from 16384 to 32768 and on. The fields
    // found point into this buffer and must be copied out before it goes.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) return std::nullopt;
    return PasswdEntry{found->pw_shell ? found->pw_shell : "", found->pw_dir ? found->pw_dir : ""};
}

// An empty HOME counts as unset, and so does an empty home in the passwd entry; the root folder is
// the last resort.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (auto entry = currentUserEntry(); entry && !entry->home.empty()) return entry->home;
    return "/";
}

}  // namespace

OmbryCommon::Locked<>& PTYProcess::spawnLock() {
    // Never destroyed, so a spawn late in the program's exit still finds it.
    static auto* lock = new OmbryCommon::Locked<>();
    return *lock;
}

std::string PTYProcess::defaultShellPath() {
    if (auto entry = currentUserEntry(); entry && !entry->shell.empty()) return entry->shell;
    if (const char* shell = std::getenv("SHELL"); shell != nullptr && shell[0] != '\0') return shell;
    return ::access("/bin/zsh", X_OK) == 0 ? "/bin/zsh" : "/bin/sh";
}

int PTYProcess::setWindowSize(SessionTransportSize size, int fd) {
    return pty_set_window_size(fd, size.cols, size.rows, size.widthPx, size.heightPx);
}

std::shared_ptr<PTYProcess> PTYProcess::create(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               SessionTransportSize size,
                                               const std::optional<std::string>& directory,
                                               Environment environment,
                                               bool requiresWorkingDirectory,
                                               std::shared_ptr<OmbryDispatch::SerialQueue> queue) {
    // A NUL inside the path would cut it short at c_str() and name another directory, so it is
    // refused here before anything is forked.
    if (requiresWorkingDirectory &&
        (!directory || directory->empty() || directory->front() != '/' ||
         directory->find('\0') != std::string::npos)) {
        throw SpawnError(EINVAL);
    }
    // Applied after the caller's environment is complete, so the terminal variables win over
    // inherited ones and overrides.
    applyTerminalEnvironment(environment);

    // Both vectors own the strings their pointers lead to, so they must live until the spawn has
    // returned.
    CStringVector argv;
    for (const auto& argument : arguments) argv.add(argument);
    CStringVector envp;
    for (const auto& [key, value] : environment) envp.add(key + "=" + value);
    const char* directoryText = directory ? directory->c_str() : nullptr;

    int master = -1;
    pid_t failedChild = -1;
    int error = 0;
    pid_t pid = withSpawnLock([&] {
        pid_t result;
        if (requiresWorkingDirectory) {
            result = pty_spawn_in_directory(executable.c_str(), argv.data(), envp.data(),
                                            directoryText, size.cols, size.rows, size.widthPx,
                                            size.heightPx, &master, &failedChild);
        } else {
            result = pty_spawn(executable.c_str(), argv.data(), envp.data(), directoryText,
                               size.cols, size.rows, size.widthPx, size.heightPx, &master);
        }
        // Taken at once, before releasing the lock or any later call can change errno.
        error = errno;
        return result;
    });

    if (pid <= 0) {
        // This child was forked but is of no use, and still has to be reaped. A PTYChild with an
        // empty observer does that in the background, kept alive by its own watch. If start() has
        // already reaped it, terminate() sends nothing.
        if (failedChild > 0) {
            auto orphan = PTYChild::create(failedChild, SIGHUP);
            orphan->start(PTYChild::Observer{[](PTYChild::Outcome) {}});
            orphan->terminate(true);
        }
        throw SpawnError(error);
    }

    // drainReadable() reads until EAGAIN; on a blocking master its last read would stall the whole
    // queue.
    int flags = ::fcntl(master, F_GETFL);
    if (flags >= 0) ::fcntl(master, F_SETFL, flags | O_NONBLOCK);

    auto process = assemble(pid, master, std::move(queue));
    // The child's watch lasts until the child ends. A strong reference here would keep the process
    // object alive as long, and its destructor, which asks the child to end, could not run before
    // that.
    process->child_->start(PTYChild::Observer{[weak = std::weak_ptr<PTYProcess>(process)](PTYChild::Outcome) {
        if (auto strong = weak.lock()) strong->childDidExit();
    }});
    return process;
}

std::shared_ptr<PTYProcess> PTYProcess::assemble(pid_t pid, int master,
                                                 std::shared_ptr<OmbryDispatch::SerialQueue> queue) {
    // The writer owns the master once it exists; until then a failure closes it here.
    bool masterOwned = false;
    try {
        if (!queue) queue = OmbryDispatch::SerialQueue::create(queueLabel);
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[readBufferSize]);
        auto child = PTYChild::create(pid, SIGHUP);
        // The child leads its own session and process group.
        auto writer = PTYWriter::create(master, queue, pid);
        masterOwned = true;
        return std::shared_ptr<PTYProcess>(new PTYProcess(pid, master, std::move(queue),
                                                          std::move(writer), std::move(child),
                                                          std::move(buffer)));
    } catch (const std::exception& failure) {
        // Out of descriptors, threads or memory after the fork: nothing may outlive the throw.
        if (!masterOwned) ::close(master);
        ::kill(pid, SIGKILL);
        // No PTYChild has been started for this pid yet, so nothing else reaps it. The wait may
        // block, as the child has just been sent SIGKILL, and is repeated only when a signal
        // interrupts it.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        const auto* system = dynamic_cast<const std::system_error*>(&failure);
        // A system_error passes its own code on; any other exception, such as bad_alloc, is
        // reported as ENOMEM.
        throw SpawnError(system != nullptr ? system->code().value() : ENOMEM);
    }
}

std::shared_ptr<PTYProcess> PTYProcess::createWithEnvironmentOverrides(
    const std::string& executable, const std::vector<std::string>& arguments,
    SessionTransportSize size, const std::optional<std::string>& directory,
    const Environment& overrides) {
    return create(executable, arguments, size, directory, inheritedEnvironment(overrides), false);
}

std::shared_ptr<PTYProcess> PTYProcess::loginShell(SessionTransportSize size,
                                                   const std::optional<std::string>& directory,
                                                   const Environment& overrides) {
    std::string shell = defaultShellPath();
    auto slash = shell.find_last_of('/');
    // Turns "/usr/bin/zsh" into "-zsh": the leading dash in the first argument is what makes a
    // shell act as a login shell.
    std::string name = "-" + (slash == std::string::npos ? shell : shell.substr(slash + 1));
    return createWithEnvironmentOverrides(shell, {name}, size, directory ? *directory : homeFolder(),
                                          overrides);
}

PTYProcess::PTYProcess(pid_t pid, int master, std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                       std::shared_ptr<PTYWriter> writer, std::shared_ptr<PTYChild> child,
                       std::unique_ptr<std::uint8_t[]> buffer)
    : pid_(pid), master_(master), queue_(std::move(queue)), writer_(std::move(writer)),
      child_(std::move(child)), buffer_(std::move(buffer)), outputGroups_(pid) {}

PTYProcess::~PTYProcess() {
    child_->terminate(false);
    if (readSource_) {
        readSource_.cancel();  // its cancel handler closes the writer, and so the master
    } else {
        writer_->close();
    }
}

// Runs wherever the child was reaped, so the delivery is posted to the queue that owns the
// end-of-output and exit flags.
void PTYProcess::childDidExit() {
    writer_->stopAcceptingInput();
    queue_->async([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->deliverExitIfReady();
    });
}

// Called from both the child's exit and the end of output; the first call finds the other half
// missing and returns, the second delivers. This keeps the exit behind the last output, even when
// the child was reaped long before its output was read.
void PTYProcess::deliverExitIfReady() {
    if (!reachedEOF_ || deliveredExit_) return;
    auto outcome = child_->outcome();
    if (!outcome) return;
    deliveredExit_ = true;
    writer_->refuseInput();
    if (outcome->kind == PTYChild::Outcome::Kind::exited) {
        if (onExit) onExit(outcome->value);
    } else {
        if (onExitObservationFailure) onExitObservationFailure(outcome->value);
    }
}

void PTYProcess::start() {
    // The exchange lets one call through, so repeated starts cannot install a second source.
    if (startRequested_.exchange(true)) return;
    queue_->async([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->installReadSource();
    });
}

void PTYProcess::installReadSource() {
    try {
        readSource_ = OmbryDispatch::DispatchSource::read(queue_, master_);
    } catch (const std::system_error&) {
        // The master cannot be watched (no descriptor left): no output can come.
        endOfOutput();
        writer_->close();
        return;
    }
    // The process owns the source, so a strong reference in its handler would be a cycle.
    readSource_.setEventHandler([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->drainReadable();
    });
    // The handler holds the writer itself, not the process, so the master can still be closed
    // after the process object is gone, and not while the source is watching it.
    readSource_.setCancelHandler([writer = writer_] { writer->close(); });
    readSource_.activate();
    // A suspension asked for before the source existed had nothing to act on, so it is applied
    // now. The drain that follows then reads nothing, because its loop checks the same flags.
    applyOutputSuspension();
    drainReadable();
}

// Reads of 40 KiB and 24 KiB fill the 64 KiB buffer and leave as one piece. After 16 full pieces,
// 1 MiB, the pass returns so that other work on the queue gets its turn.
void PTYProcess::drainReadable() {
    if (reachedEOF_) return;
    // Reads gather in the buffer while more is ready at once, so a burst leaves in large pieces.
    std::size_t delivered = 0;
    std::size_t gathered = 0;
    const auto deliver = [&] {
        if (gathered > 0) noteOutputRead(gathered);
        if (gathered > 0 && onOutput) onOutput(Bytes(buffer_.get(), gathered));
        delivered += gathered;
        gathered = 0;
    };
    // Checked before each read, so a callback that suspends output stops the pass after the
    // current piece; what was gathered by then is delivered below the loop.
    while (!readingStopped()) {
        // The length asked for is never zero, because a full buffer is delivered and emptied
        // before the loop comes round. A read of zero bytes would return 0 and be taken for the
        // end of file.
        ssize_t count = ::read(master_, buffer_.get() + gathered, readBufferSize - gathered);
        if (count > 0) {
            gathered += static_cast<std::size_t>(count);
            if (gathered < readBufferSize) continue;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            deliver();
            // An empty terminal is a pause: the next stretch no longer counts as read on from this
            // one. A return at the pass limit leaves the flag set, since more may be waiting.
            outputStreaming_ = false;
            return;  // the source fires again when more arrives
        } else {
            // End of file, or EIO once every holder of the terminal has closed it.
            deliver();
            endOfOutput();
            return;
        }
        deliver();
        if (delivered >= readPassLimit) return;  // the level-triggered source comes back
    }
    deliver();
}

// Called just before onOutput, so outputGroup() already describes the bytes the callback receives,
// and the writer has counted them before a reply to them can arrive.
void PTYProcess::noteOutputRead(std::size_t count) {
    // Sampled after the read: the stretch was written before it (see OutputGroupAttribution).
    outputGroup_ = outputGroups_.read(::tcgetpgrp(master_), outputStreaming_);
    outputStreaming_ = true;
    writer_->noteOutputRead(count, outputGroup_.group, outputGroup_.programTail);
}

void PTYProcess::suspendOutput() {
    outputSuspended_.store(true, std::memory_order_release);
    queue_->async([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->applyOutputSuspension();
    });
}

void PTYProcess::resumeOutput() {
    outputSuspended_.store(false, std::memory_order_release);
    queue_->async([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->applyOutputSuspension();
    });
}

void PTYProcess::holdOutput(bool held) {
    // Posts to the queue only when the value changes, so repeating the same hold costs no queue
    // work.
    if (outputHeld_.exchange(held, std::memory_order_acq_rel) == held) return;
    queue_->async([weak = weak_from_this()] {
        if (auto strong = weak.lock()) strong->applyOutputSuspension();
    });
}

bool PTYProcess::readingStopped() const {
    return outputSuspended_.load(std::memory_order_acquire) ||
           outputHeld_.load(std::memory_order_acquire);
}

// Reads the flags when it runs, not when it was posted: a suspend and resume that both come before
// it leave nothing to do. The recorded state keeps suspends and resumes of the source paired,
// whether one flag or both are set.
void PTYProcess::applyOutputSuspension() {
    if (!readSource_ || reachedEOF_) return;
    const bool wanted = readingStopped();
    if (wanted == readSourceSuspended_) return;
    readSourceSuspended_ = wanted;
    if (wanted) {
        readSource_.suspend();
    } else {
        readSource_.resume();  // level-triggered: what waited is read at once
    }
}

bool PTYProcess::isOpenForInput() { return writer_->isOpenForInput(); }

// The flag is set first, so a later drain or suspension change turns back at once. onOutputEnded
// runs before the exit can be delivered, and the exit follows here if the child was already
// reaped.
void PTYProcess::endOfOutput() {
    reachedEOF_ = true;
    writer_->stopAcceptingInput();
    if (readSourceSuspended_) {
        readSourceSuspended_ = false;
        readSource_.resume();  // a suspended source would hold its cancel handler back
    }
    if (readSource_) readSource_.cancel();
    if (onOutputEnded) onOutputEnded();
    deliverExitIfReady();
}

void PTYProcess::write(Bytes bytes) {
    // Empty input is neither written nor reported as rejected.
    if (bytes.empty()) return;
    if (!writer_->write(bytes) && onWriteRejected) onWriteRejected();
}

void PTYProcess::write(std::string_view text) {
    write(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PTYProcess::writeReply(Bytes bytes, ReplyOrigin origin) {
    (void)writer_->writeReply(bytes, origin);
}

void PTYProcess::noteOutputParsed(std::uint64_t position, std::uint64_t commandsEndedThrough) {
    writer_->noteOutputParsed(position, commandsEndedThrough);
}

bool PTYProcess::admitInput(Bytes bytes) {
    bool admitted = writer_->admit(bytes);
    if (!admitted && onWriteRejected) onWriteRejected();
    return admitted;
}

void PTYProcess::resize(SessionTransportSize size) {
    // The size is set only while the writer has the descriptor open; after that a resize does
    // nothing.
    writer_->withOpenDescriptor([&](int fd) { return setWindowSize(size, fd); });
}

void PTYProcess::terminate() {
    writer_->stopAcceptingInput();
    child_->terminate(false);
}

int PTYProcess::masterDescriptor() {
    return writer_->withOpenDescriptor([](int fd) { return fd; }).value_or(-1);
}

std::optional<pid_t> PTYProcess::foregroundProcessGroup() {
    if (!child_->isActive()) return std::nullopt;
    auto group = writer_->withOpenDescriptor([](int fd) { return ::tcgetpgrp(fd); });
    // tcgetpgrp gives -1 on failure, so only a positive number passes as a group.
    if (!group || *group <= 0) return std::nullopt;
    return *group;
}

std::optional<SessionTransportSize> PTYProcess::windowSize() {
    // There are two ways to have no size: the descriptor is closed (outer optional) or the ioctl
    // fails (inner one). The value_or at the end folds them into one.
    return writer_->withOpenDescriptor([](int fd) -> std::optional<SessionTransportSize> {
        winsize size{};
        if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
        return SessionTransportSize{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
    }).value_or(std::nullopt);
}

std::optional<bool> PTYProcess::isInputHidden() {
    if (!child_->isActive()) return std::nullopt;
    auto hidden = writer_->withOpenDescriptor([](int fd) -> std::optional<bool> {
        termios modes{};
        if (::tcgetattr(fd, &modes) != 0) return std::nullopt;
        // Needs ICANON set and ECHO clear. A full-screen program that clears both is in raw mode
        // and gives false, as does an ordinary prompt with both set.
        return (modes.c_lflag & (ICANON | ECHO)) == ICANON;
    });
    return hidden ? *hidden : std::nullopt;
}

std::optional<bool> PTYProcess::isShellForeground() {
    // The child leads its own process group, so its pid is also the group's number. A failed
    // tcgetpgrp gives false, a closed descriptor no value.
    return writer_->withOpenDescriptor([this](int fd) { return ::tcgetpgrp(fd) == pid_; });
}

bool PTYProcess::wakeShellIfForeground() {
    // Comparing with true makes a missing answer count as not in the foreground, so no signal is
    // sent once the descriptor is closed.
    return child_->signalWindowChange([this] { return isShellForeground() == true; });
}

std::size_t PTYProcess::pendingInputByteCount() { return writer_->pendingByteCount(); }

}  // namespace TermPTY
