#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "pty/SessionTransportSize.h"

namespace TermPTY {

// A byte transport to a running terminal program. The owner installs the callbacks before
// start() and changes them only from the same place afterwards.
class SessionTransport {
public:
    using Bytes = std::span<const std::uint8_t>;

    virtual ~SessionTransport() = default;

    // Program output, in the order the program wrote it; the span is valid only during the call.
    std::function<void(Bytes)> onOutput;
    // At most once, when no further output will come.
    std::function<void()> onOutputEnded;
    // At most once, never before onOutputEnded: the raw wait status of the program.
    std::function<void(std::int32_t)> onExit;
    // At most once, never before onOutputEnded, in place of onExit: an errno-style code telling
    // that the transport cannot observe how the program ended.
    std::function<void(std::int32_t)> onExitObservationFailure;
    // Bytes handed to write or admitInput were refused.
    std::function<void()> onWriteRejected;

    // Begins delivering output; later calls do nothing.
    virtual void start() = 0;
    // Sends bytes after all bytes sent before; a refusal is reported through onWriteRejected.
    virtual void write(Bytes bytes) = 0;
    // Takes all of the bytes or none; on refusal also calls onWriteRejected. Places or replaces
    // a command at the shell prompt.
    virtual bool admitInput(Bytes bytes) = 0;
    // Applies a grid size to the program's terminal.
    virtual void resize(SessionTransportSize size) = 0;
    // Ends the transport's use of the program.
    virtual void terminate() = 0;
};

}  // namespace TermPTY
