// Runs a short auxiliary program (ssh -G, ssh-add, git queries) and collects its result: exit
// status, everything it wrote to standard output and standard error, and whether the time-out
// ended it.
//
// Invariants: the program is started without a shell and without a search along PATH, in a
// session of its own (it can never prompt on a terminal the application was started from), with
// no descriptor of the application but its three standard streams. Both output streams are
// drained at once, so a program that fills one pipe while the runner waits on the other cannot
// deadlock. A call never outlives its time-out by more than the grace and the drain bound below:
// SIGTERM at the time-out, SIGKILL to the program's process group after the grace, and after the
// drain bound the runner stops reading output that a surviving holder of the pipes keeps open.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/process/AsyncResult.h"
#include "common/CaseFailure.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace OmbryLibrary {

using Bytes = std::vector<std::uint8_t>;

enum class ProcessRunnerFailureCase { cannotStart };

class ProcessRunner final {
public:
    using Environment = std::map<std::string, std::string>;

    // Time between SIGTERM and SIGKILL of the process group for a program still running or
    // still holding its output open at the time-out.
    static constexpr std::chrono::milliseconds terminationGrace{2000};
    // Time after SIGKILL during which output is still read before the pipes are given up.
    static constexpr std::chrono::milliseconds drainBound{1000};

    struct Output {
        std::int32_t status = 0;  // the exit code, or the number of the signal that ended it
        Bytes stdout;
        Bytes stderr;
        bool timedOut = false;  // the time-out found the program still running (or its output open)
        // An output passed the run's limit: the program was stopped and the output cut there.
        bool overflowed = false;

        // Standard output as UTF-8, each invalid sequence replaced by U+FFFD.
        std::string text() const;

        friend bool operator==(const Output&, const Output&) = default;
    };

    // The program could not be started; the sentence says why.
    class Failure final : public OmbryCommon::CaseFailure<ProcessRunnerFailureCase, std::string> {
      public:
        explicit Failure(std::string text) : CaseFailure(Case::cannotStart, std::move(text)) {}
        const std::string& text() const { return payload(); }
        const char* what() const noexcept override { return text().c_str(); }
    };

    // An output with how the program ended, for callers that tell a signal from an exit code.
    struct Completion {
        Output output;
        bool endedBySignal = false;
    };

    // Runs the program and blocks until it and every holder of its output have finished (or
    // the bounds above gave up on them). environment: the whole environment of the program
    // when given, else the application's. input: written to standard input, which is then
    // closed; without it standard input is /dev/null. timeout counts from the start, in
    // seconds. Throws Failure when the program cannot be started.
    static Output runBlocking(const std::string& executable, const std::vector<std::string>& arguments,
                              const std::optional<Environment>& environment = std::nullopt,
                              const std::optional<Bytes>& input = std::nullopt, double timeout = 5);
    // outputLimit: the most bytes kept of each output; a program that writes more is stopped
    // as at the time-out, and the output says overflowed.
    static Completion runBlockingWithEnding(const std::string& executable,
                                            const std::vector<std::string>& arguments,
                                            const std::optional<Environment>& environment,
                                            const std::optional<Bytes>& input, double timeout,
                                            std::optional<std::size_t> outputLimit = std::nullopt);

    // The same work on a thread of its own; the completion runs on the given queue.
    static void run(std::string executable, std::vector<std::string> arguments,
                    std::optional<Environment> environment, std::optional<Bytes> input, double timeout,
                    std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                    std::function<void(AsyncResult<Output>)> completion);

    // The application's own environment as a map.
    static Environment currentEnvironment();
};

}  // namespace OmbryLibrary
