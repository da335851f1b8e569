// The print actions of the stream: single code points, decoded runs, ASCII runs and REP. A
// failed print stops the run; the rest of it is dropped.
#include <algorithm>
#include <array>

#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

void TerminalStreamHandler::print(uint32_t codepoint) noexcept {
    succeeded(terminal_->print(codepoint), "print");
}

void TerminalStreamHandler::printSlice(const uint32_t* codepoints, size_t count) noexcept {
    succeeded(terminal_->printRun(codepoints, count), "print_slice");
}

void TerminalStreamHandler::printAsciiRun(const uint8_t* bytes, size_t count) noexcept {
    succeeded(terminal_->printAsciiRun(bytes, count), "print_slice");
}

void TerminalStreamHandler::printAsciiRun(const uint8_t* bytes, size_t count,
                                          size_t readable) noexcept {
    succeeded(terminal_->printAsciiRun(bytes, count, readable), "print_slice");
}

size_t TerminalStreamHandler::paletteCellRun(const uint8_t* bytes, size_t count) noexcept {
    return terminal_->printPaletteCells(bytes, count);
}

size_t TerminalStreamHandler::printAsciiText(const uint8_t* bytes, size_t count) noexcept {
    size_t printed = 0;
    succeeded(terminal_->printAsciiText(bytes, count, printed), "print_slice");
    return printed;
}

namespace {

constexpr uint32_t repeatBatch = 4096;

}  // namespace

// REP: the previous character printed again, in batches.
void TerminalStreamHandler::printRepeat(uint16_t n) noexcept {
    const std::optional<uint32_t> previous = terminal_->previousChar;
    if (!previous) {
        return;
    }
    uint32_t remaining = std::max<uint16_t>(n, 1);
    std::array<uint32_t, repeatBatch> batch;
    batch.fill(*previous);
    while (remaining > 0) {
        const uint32_t count = std::min(remaining, repeatBatch);
        if (!succeeded(terminal_->printRun(batch.data(), count), "print_repeat")) {
            return;
        }
        remaining -= count;
    }
}

}  // namespace zaririrovi
