#pragma once

#include <cstddef>
#include <optional>

namespace TermPTY {

// What waits unread in the input queue a descriptor writes into.
struct TerminalInputLevel {
    // Bytes the reader could take now (in canonical mode only whole lines count).
    std::size_t unread = 0;
    // The terminal gathers lines, or did while the count was taken: a partial line is held
    // back from the reader and not counted.
    bool canonical = false;
    // Nothing waits beyond the count (false once the terminal's own buffer is full: the kernel
    // may hold more on its way to it).
    bool complete = true;
};

// For a pseudo-terminal's master, the level of its terminal's input queue, read on a descriptor
// of the terminal opened only for the moment (never kept: it would hold the master's end of file
// back) after the kernel has delivered what the master was given. For a pipe, what waits in it.
// None when it cannot be told.
std::optional<TerminalInputLevel> readTerminalInputLevel(int fd);

// For a pseudo-terminal's master, the bytes its program wrote that wait unread there, once the
// kernel has delivered them; none when it cannot be told or more may wait behind a full buffer.
std::optional<std::size_t> unreadTerminalOutput(int master);

}  // namespace TermPTY
