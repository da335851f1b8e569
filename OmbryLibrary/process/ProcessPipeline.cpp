// The pipeline runner: starts the stages with pipes between them, reads the last one's output
// under the time-out and the output limit, then waits for every stage's end.
#include "OmbryLibrary/process/ProcessPipeline.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "OmbryLibrary/process/ChildSpawn.h"

namespace OmbryLibrary {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t readChunk = 65536;
// A stage whose end cannot be watched through a descriptor is looked at this often.
constexpr int exitPollMilliseconds = 20;

int millisecondsUntil(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (deadline <= now) return 0;
    return static_cast<int>(std::min<std::int64_t>(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), 60'000));
}

class StageGroup final {
  public:
    ~StageGroup() {
        // Only reached with stages still unreaped when starting failed.
        if (!watches_.empty()) {
            kill();
            reap();
        }
    }

    void add(pid_t pid) {
        if (leader_ == 0) leader_ = pid;
        watches_.push_back(std::make_unique<ExitWatch>(pid));
    }
    pid_t leader() const { return leader_; }
    // The leader is reaped last, so its group id cannot be taken while the group is signalled.
    void kill() const {
        if (leader_ > 0) ::kill(-leader_, SIGKILL);
    }

    // Waits for every stage's end until the deadline; false when the deadline came first.
    bool waitForEnds(Clock::time_point deadline) {
        for (;;) {
            std::array<pollfd, 8> watched{};
            std::size_t count = 0;
            bool unwatchable = false, running = false;
            for (auto& watch : watches_) {
                if (watch->hasEnded()) continue;
                running = true;
                if (watch->descriptor() < 0 || count == watched.size())
                    unwatchable = true;
                else
                    watched[count++] = {watch->descriptor(), POLLIN, 0};
            }
            if (!running) return true;
            int wait = millisecondsUntil(deadline);
            if (wait == 0) return false;
            if (unwatchable) wait = std::min(wait, exitPollMilliseconds);
            ::poll(watched.data(), count, wait);
        }
    }

    std::vector<ExitWatch::Ending> reap() {
        std::vector<ExitWatch::Ending> endings;
        for (auto& watch : watches_) endings.push_back(watch->reap());
        watches_.clear();
        return endings;
    }

  private:
    pid_t leader_ = 0;
    std::vector<std::unique_ptr<ExitWatch>> watches_;
};

}  // namespace

ProcessPipeline::Result ProcessPipeline::runBlocking(const std::vector<Stage>& stages,
                                                     std::chrono::milliseconds timeout,
                                                     std::size_t outputLimit) {
    const auto deadline = Clock::now() + timeout;
    StageGroup group;
    OmbryCommon::OwnedDescriptor output;  // the read end of the last pipe
    for (const auto& stage : stages) {
        auto [readEnd, writeEnd] = ChildSpawn::pipe(stage.executable);
        const ChildSpawn::StageStreams streams{output ? output.get() : -1, writeEnd.get(),
                                               stage.discardsErrors, group.leader()};
        group.add(
            ChildSpawn::startStage(stage.executable, stage.arguments, stage.environment, streams));
        // The stage holds its own copies; the parent keeps only the next stage's input.
        output = std::move(readEnd);
    }

    Result result;
    std::array<std::uint8_t, readChunk> buffer;
    while (output) {
        const int wait = millisecondsUntil(deadline);
        if (wait == 0) {
            result.timedOut = true;
            break;
        }
        pollfd readable{output.get(), POLLIN, 0};
        if (::poll(&readable, 1, wait) <= 0) continue;  // EINTR, or the deadline checked above
        const ssize_t count = ::read(output.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            output.reset();
            break;
        }
        if (result.output.size() + static_cast<std::size_t>(count) > outputLimit) {
            result.outputExceeded = true;
            break;
        }
        result.output.insert(result.output.end(), buffer.begin(), buffer.begin() + count);
    }

    if (!result.timedOut && !result.outputExceeded && !group.waitForEnds(deadline))
        result.timedOut = true;
    if (result.timedOut || result.outputExceeded) {
        group.kill();
        output.reset();
        result.output = Bytes();
    }
    result.endings = group.reap();
    return result;
}

}  // namespace OmbryLibrary
