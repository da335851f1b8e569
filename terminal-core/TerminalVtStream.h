#pragma once

#include <cstddef>
#include <cstdint>

#include "Allocator.h"
#include "TerminalStream.h"
#include "TerminalStreamHandler.h"

namespace zaririrovi {

// A terminal's byte stream: the handler that carries actions out on the terminal and the front
// end (parser, OSC collection, UTF-8 decoding) that feeds it, wired together.
class TerminalVtStream final {
public:
    // The allocator holds long OSC payloads; the terminal is not owned.
    explicit TerminalVtStream(Terminal& terminal, Allocator* allocator = &heapAllocator())
        : handler_(terminal), stream_(handler_, allocator) {
        handler_.attachParser(stream_.parser());
    }
    TerminalVtStream(const TerminalVtStream&) = delete;
    TerminalVtStream& operator=(const TerminalVtStream&) = delete;

    void write(const uint8_t* bytes, size_t length) { stream_.write(bytes, length); }

    TerminalStreamHandler& handler() noexcept { return handler_; }
    TerminalStream<TerminalStreamHandler>& stream() noexcept { return stream_; }
    Parser& parser() noexcept { return stream_.parser(); }

private:
    TerminalStreamHandler handler_;
    TerminalStream<TerminalStreamHandler> stream_;
};

}  // namespace zaririrovi
