// REP: the previous character printed again, in batches.
#include <algorithm>
#include <array>

#include "terminal/Terminal.h"
#include "stream/TerminalStreamHandler.h"

namespace zaririrovi {

namespace {

// The batch array lives on the stack: 4096 four-byte code points are 16 KiB. The largest count,
// 65535, takes sixteen rounds, fifteen full ones and a last of 4095.
constexpr uint32_t repeatBatch = 4096;

}  // namespace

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
        // A failed batch ends the repeat; batches already printed are not undone.
        if (!succeeded(terminal_->printRun(batch.data(), count), "print_repeat")) {
            return;
        }
        remaining -= count;
    }
}

}  // namespace zaririrovi
