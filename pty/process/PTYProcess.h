#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/CaseFailure.h"
#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"
#include "pty/SessionTransport.h"
#include "pty/process/OutputGroupAttribution.h"
#include "pty/process/PTYChild.h"
#include "pty/process/PTYWriter.h"

namespace TermPTY {

// A program on a new local pseudo-terminal behind the SessionTransport contract. The master is
// read on the process's own serial queue "ombry.pty.io"; writing goes through a PTYWriter; the
// child is watched by a PTYChild whose termination signal is SIGHUP. Output, end of output and
// the exit are delivered on the queue; onWriteRejected on the thread that wrote.
class PTYProcess final : public SessionTransport, public std::enable_shared_from_this<PTYProcess> {
public:
    using Environment = std::map<std::string, std::string>;

    enum class SpawnErrorCase { failed };
    class SpawnError final : public OmbryCommon::CaseFailure<SpawnErrorCase, std::int32_t> {
    public:
        explicit SpawnError(std::int32_t error) : CaseFailure(Case::failed, error) {}
        Case kind() const { return failureCase(); }
        // The errno of the failure.
        std::int32_t error() const { return payload(); }
        const char* what() const noexcept override { return "pseudo-terminal spawn failed"; }
    };

    static constexpr const char* queueLabel = "ombry.pty.io";
    static constexpr std::size_t readBufferSize = 64 * 1024;
    // A drain pass yields to the queue once it has delivered this much.
    static constexpr std::size_t readPassLimit = 1024 * 1024;

    // Spawns the program with exactly the given environment plus the terminal variables. With
    // requiresWorkingDirectory the directory must be absolute and the child must get into it.
    // Throws SpawnError; a child that was forked but failed is killed and reaped. The terminal
    // is read, and the callbacks run, on a queue of its own, or on the given one (the session
    // daemon's, so output reaches its client without a hop between threads).
    static std::shared_ptr<PTYProcess> create(
        const std::string& executable, const std::vector<std::string>& arguments,
        SessionTransportSize size, const std::optional<std::string>& directory,
        Environment environment, bool requiresWorkingDirectory = false,
        std::shared_ptr<OmbryDispatch::SerialQueue> queue = nullptr);
    // The program gets this program's environment with the overrides laid over it.
    static std::shared_ptr<PTYProcess> createWithEnvironmentOverrides(
        const std::string& executable, const std::vector<std::string>& arguments,
        SessionTransportSize size, const std::optional<std::string>& directory,
        const Environment& overrides);
    // The user's shell as a login shell ("-zsh"), in the directory or the home folder.
    static std::shared_ptr<PTYProcess> loginShell(SessionTransportSize size,
                                                  const std::optional<std::string>& directory,
                                                  const Environment& overrides);

    ~PTYProcess() override;
    PTYProcess(const PTYProcess&) = delete;
    PTYProcess& operator=(const PTYProcess&) = delete;

    void start() override;
    void write(Bytes bytes) override;
    void write(std::string_view text);
    bool admitInput(Bytes bytes) override;
    // A reply to one of the program's queries: dropped, without a rejection, while earlier
    // replies wait unread (see PTYWriter::writeReply). Its origin's position counts the bytes
    // delivered through onOutput; without one it answers the foreground group now.
    void writeReply(Bytes bytes, ReplyOrigin origin = {});
    // The output delivered is parsed up to the position and every command up to the number has
    // ended (see PTYWriter::noteOutputParsed). Any thread, in the stream's order.
    void noteOutputParsed(std::uint64_t position, std::uint64_t commandsEndedThrough);
    // During onOutput: the process group the output is taken to come from (see
    // OutputGroupAttribution: the last of a flood read after its program exited is still its own).
    pid_t outputGroup() const { return outputGroup_.group; }
    void resize(SessionTransportSize size) override;
    // Stops taking input (queued bytes are still written) and sends SIGHUP once while the child
    // runs. Output and the exit are still delivered as the program ends.
    void terminate() override;

    // Stops reading the terminal until resumeOutput(): once the terminal's buffer is full the
    // program blocks in its writes, as it would on a slow terminal. Output already read is still
    // delivered; nothing is lost. Any thread; the two calls need not be balanced.
    void suspendOutput();
    void resumeOutput();
    // Stops reading for a moment, apart from suspendOutput(): while another pane awaits the echo
    // of its input, this one's program waits in its writes instead of taking the cores. Reading
    // goes on once neither stops it. Any thread.
    void holdOutput(bool held);
    bool outputHeld() const { return outputHeld_.load(std::memory_order_acquire); }
    // False once the program's end stopped input (its exit, the end of output, terminate() or a
    // failed write); refusals while this holds come from the writer's limit.
    bool isOpenForInput();

    pid_t pid() const { return pid_; }
    // The kernel's id of the thread that reads the terminal (the queue's).
    pid_t readerThreadID() const { return queue_->threadID(); }
    // -1 once the writer is closed or refusing.
    int masterDescriptor();
    std::optional<pid_t> foregroundProcessGroup();
    // The terminal's size as the kernel holds it; none once the writer is closed.
    std::optional<SessionTransportSize> windowSize();
    // A password prompt: canonical mode with echo off.
    std::optional<bool> isInputHidden();
    std::optional<bool> isShellForeground();
    // Sends SIGWINCH to the shell while it runs in the foreground; answers whether it was sent.
    bool wakeShellIfForeground();
    std::size_t pendingInputByteCount();

    // Runs body under the process-wide descriptor lock, which every spawn holds: descriptors
    // made inside it get their close-on-exec flag before any spawn can copy them.
    template <typename Body>
    static decltype(auto) withSpawnLock(Body&& body) {
        return spawnLock().withLock([&](std::monostate&) -> decltype(auto) { return body(); });
    }
    static int setWindowSize(SessionTransportSize size, int fd);
    // The user's passwd shell, else SHELL, else /bin/zsh (or /bin/sh where zsh is absent).
    static std::string defaultShellPath();

private:
    PTYProcess(pid_t pid, int master, std::shared_ptr<OmbryDispatch::SerialQueue> queue,
               std::shared_ptr<PTYWriter> writer, std::shared_ptr<PTYChild> child,
               std::unique_ptr<std::uint8_t[]> buffer);
    // Everything the process object needs besides the child; nothing is left open on failure.
    static std::shared_ptr<PTYProcess> assemble(pid_t pid, int master,
                                                std::shared_ptr<OmbryDispatch::SerialQueue> queue);
    static OmbryCommon::Locked<>& spawnLock();

    void childDidExit();
    void deliverExitIfReady();
    void installReadSource();
    void drainReadable();
    // Tells the writer which group the bytes just read are taken to come from; on queue_ only.
    void noteOutputRead(std::size_t count);
    void endOfOutput();
    bool readingStopped() const;
    // Brings the read source's suspension in line with readingStopped(); on queue_ only.
    void applyOutputSuspension();

    const pid_t pid_;
    const int master_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    OmbryDispatch::DispatchSource readSource_;  // on queue_ only
    std::shared_ptr<PTYWriter> writer_;
    std::shared_ptr<PTYChild> child_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    OmbryCommon::Locked<bool> startRequested_{false};
    bool reachedEOF_ = false;     // on queue_ only
    bool deliveredExit_ = false;  // on queue_ only
    std::atomic<bool> outputSuspended_{false};
    std::atomic<bool> outputHeld_{false};
    bool readSourceSuspended_ = false;  // on queue_ only
    OutputGroupAttribution outputGroups_;        // on queue_ only
    OutputGroupAttribution::Stretch outputGroup_;  // on queue_ only: of the last delivery
    bool outputStreaming_ = false;  // on queue_ only: no pause since the last delivery
};

}  // namespace TermPTY
