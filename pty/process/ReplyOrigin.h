#pragma once

#include <cstdint>
#include <optional>

namespace TermPTY {

// Where the query a reply answers stood in the program's output, so that the terminal can tell
// which program asked.
struct ReplyOrigin {
    // Bytes of output before the chunk being parsed when the query was met; none when the output
    // is not counted (the program's process group is then the one in the foreground now).
    std::optional<std::uint64_t> outputPosition;
    // The command whose output held the query, numbered from 1 as the shell marks commands
    // starting; 0 when no command's output was being parsed (or the shell marks none).
    std::uint64_t command = 0;
    // The length of that chunk: the query stood somewhere in it.
    std::uint64_t outputLength = 0;
};

}  // namespace TermPTY
