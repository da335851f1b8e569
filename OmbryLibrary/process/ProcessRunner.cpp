// The process runner: one poll loop feeds standard input, drains both output pipes, notices the
// child's end and escalates at the time-out (SIGTERM, then SIGKILL, then giving up the pipes).
#include "OmbryLibrary/process/ProcessRunner.h"

#include "OmbryLibrary/process/ChildSpawn.h"
#include "OmbryLibrary/process/ExitWatch.h"
#include "OmbryLibrary/process/LossyText.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>

extern char** environ;

namespace OmbryLibrary {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t readChunk = 65536;
// Time-outs beyond this (or not a number) are taken as this; it only keeps the arithmetic finite.
constexpr double longestTimeoutSeconds = 30.0 * 24 * 3600;
// Without an exit source the loop looks for the child's end this often.
constexpr std::chrono::milliseconds exitPollInterval{20};

Clock::duration timeoutDuration(double seconds) {
    if (!(seconds > 0)) return Clock::duration::zero();
    seconds = std::min(seconds, longestTimeoutSeconds);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

enum class Stage { running, terminated, killed, abandoned };

// Reads what is there; false at end of file or on an error that ends the stream.
bool drain(const OmbryCommon::OwnedDescriptor& descriptor, Bytes& into) {
    std::array<std::uint8_t, readChunk> buffer;
    const ssize_t count = ::read(descriptor.get(), buffer.data(), buffer.size());
    if (count > 0) {
        into.insert(into.end(), buffer.begin(), buffer.begin() + count);
        return true;
    }
    return count < 0 && (errno == EAGAIN || errno == EINTR);
}

// Sends the next part of the input; false once all is sent or the program stopped reading.
bool feed(const OmbryCommon::OwnedDescriptor& descriptor, const Bytes& input, std::size_t& offset) {
    const ssize_t count = ::send(descriptor.get(), input.data() + offset, input.size() - offset, MSG_NOSIGNAL);
    if (count > 0) offset += static_cast<std::size_t>(count);
    else if (count < 0 && errno != EAGAIN && errno != EINTR) return false;
    return offset < input.size();
}

int pollTimeout(Clock::time_point now, Clock::time_point next) {
    if (next <= now) return 0;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<std::int64_t>(milliseconds, 60'000));
}

}  // namespace

std::string ProcessRunner::Output::text() const { return lossyUTF8(stdout); }

ProcessRunner::Environment ProcessRunner::currentEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

ProcessRunner::Output ProcessRunner::runBlocking(const std::string& executable,
                                                 const std::vector<std::string>& arguments,
                                                 const std::optional<Environment>& environment,
                                                 const std::optional<Bytes>& input, double timeout) {
    return runBlockingWithEnding(executable, arguments, environment, input, timeout).output;
}

ProcessRunner::Completion ProcessRunner::runBlockingWithEnding(const std::string& executable,
                                                               const std::vector<std::string>& arguments,
                                                               const std::optional<Environment>& environment,
                                                               const std::optional<Bytes>& input, double timeout,
                                                               std::optional<std::size_t> outputLimit) {
    ChildSpawn child = ChildSpawn::start(executable, arguments, environment, input.has_value());
    ExitWatch exit(child.pid);
    const Clock::time_point deadline = Clock::now() + timeoutDuration(timeout);
    Clock::time_point nextStep = deadline;

    Completion completion;
    Output& output = completion.output;
    std::size_t inputOffset = 0;
    if (input && input->empty()) child.input.reset();
    Stage stage = Stage::running;

    while (child.output || child.error || !exit.hasEnded()) {
        const auto now = Clock::now();
        if (now >= nextStep) {
            switch (stage) {
                case Stage::running:
                    output.timedOut = !output.overflowed;
                    ::kill(child.pid, SIGTERM);
                    stage = Stage::terminated;
                    nextStep = now + terminationGrace;
                    break;
                case Stage::terminated:
                    // The child leads its own session and group; its helpers go with it.
                    ::kill(-child.pid, SIGKILL);
                    stage = Stage::killed;
                    nextStep = now + drainBound;
                    break;
                case Stage::killed:
                    child.output.reset();
                    child.error.reset();
                    child.input.reset();
                    stage = Stage::abandoned;
                    nextStep = Clock::time_point::max();
                    break;
                case Stage::abandoned: break;
            }
            continue;
        }

        std::array<pollfd, 4> watched{};
        std::size_t count = 0;
        const auto watch = [&](const OmbryCommon::OwnedDescriptor& descriptor, short events) {
            if (descriptor) watched[count++] = {descriptor.get(), events, 0};
        };
        watch(child.output, POLLIN);
        watch(child.error, POLLIN);
        watch(child.input, POLLOUT);
        // One look at the child's end decides both what is watched and how long to wait: a
        // child that ends after it is seen by the exit event or the next look.
        const bool ended = exit.hasEnded();
        if (exit.descriptor() >= 0 && !ended) watched[count++] = {exit.descriptor(), POLLIN, 0};
        int wait = stage == Stage::abandoned ? -1 : pollTimeout(now, nextStep);
        // Without an exit descriptor, or once both outputs reached their end while no exit event
        // came (an event can be lost), the loop looks for the child's end itself.
        const bool lookForEnd = exit.descriptor() < 0 || (!child.output && !child.error);
        if (ended && count == 0)
            wait = 0;  // nothing is left to wait for
        else if (lookForEnd && !ended)
            wait = wait < 0 ? static_cast<int>(exitPollInterval.count())
                            : std::min(wait, static_cast<int>(exitPollInterval.count()));
        if (::poll(watched.data(), count, wait) < 0) continue;  // EINTR; nothing else fails here

        for (std::size_t index = 0; index < count; ++index) {
            const pollfd& entry = watched[index];
            if (entry.revents == 0) continue;
            if (child.output && entry.fd == child.output.get()) {
                if (!drain(child.output, output.stdout)) child.output.reset();
            } else if (child.error && entry.fd == child.error.get()) {
                if (!drain(child.error, output.stderr)) child.error.reset();
            } else if (child.input && entry.fd == child.input.get()) {
                if (!feed(child.input, *input, inputOffset)) child.input.reset();
            }
        }
        if (outputLimit) {
            // Past the limit the output is cut there, and what still comes is read and dropped.
            for (Bytes* kept : {&output.stdout, &output.stderr}) {
                if (kept->size() <= *outputLimit) continue;
                kept->resize(*outputLimit);
                if (!output.overflowed && stage == Stage::running) nextStep = Clock::now();
                output.overflowed = true;
            }
        }
    }
    child.input.reset();
    const auto ending = exit.reap();
    output.status = ending.code;
    completion.endedBySignal = ending.bySignal;
    return completion;
}

void ProcessRunner::run(std::string executable, std::vector<std::string> arguments,
                        std::optional<Environment> environment, std::optional<Bytes> input, double timeout,
                        std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                        std::function<void(AsyncResult<Output>)> completion) {
    runDetached<Output>(
        [executable = std::move(executable), arguments = std::move(arguments), environment = std::move(environment),
         input = std::move(input), timeout] { return runBlocking(executable, arguments, environment, input, timeout); },
        std::move(queue), std::move(completion));
}

}  // namespace OmbryLibrary
