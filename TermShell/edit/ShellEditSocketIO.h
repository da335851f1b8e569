// Bounded waits, line reads and sends on the non-blocking sockets of the shell edit channel.
// Every wait is cut into 25 ms poll slices so that closing and cancellation are seen promptly.
#pragma once

#include <poll.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace TermShell::ShellEditSocketIO {

using Clock = std::chrono::steady_clock;

enum class FailureCase { timeout, cancelled, closed, protocolFailure };
class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override { return "shell edit socket failure"; }
};

// Runs between poll slices and may throw Failure to stop the wait.
using Check = std::function<void()>;

// Makes a descriptor non-blocking and close-on-exec; the errno of a failure, else 0.
int configure(int descriptor);

// Waits until the descriptor is ready for the events. Throws timeout past the deadline and
// closed on a poll error or a hang-up without the events; `idle` runs after every empty slice.
void waitReady(int descriptor, short events, Clock::time_point deadline, const Check& idle);

// Reads one line, byte by byte, up to its LF (not included): printable ASCII only, at most 255
// bytes, else protocolFailure. The end of the stream gives closed.
std::string readLine(int descriptor, Clock::time_point deadline, const Check& idle);

}  // namespace TermShell::ShellEditSocketIO
