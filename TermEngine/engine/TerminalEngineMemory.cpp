// Memory usage, the scrollback row limit, the idle-driven scrollback compression trigger, and
// focus reports.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// Reads the core's memory figures, compresses scrollback in steps, tells the program about focus
// changes and sets the scrollback row limit. Compression is steered by the terminal's change
// counter: one stored value marks the content already compressed, another the content last seen by
// the idle check. Work on the terminal runs under the engine lock, while focus bytes are encoded
// and written after it is released.
constexpr std::uint16_t kFocusReportMode = 1004;
constexpr std::size_t kFocusReportCapacity = 8;

std::int64_t sum(std::uint64_t primary, std::uint64_t alternate) {
    return static_cast<std::int64_t>(primary + alternate);
}

std::int64_t changeCounter(TesseltTerminal terminal) {
    // An unreadable counter reads as no change since the start.
    std::uint64_t counter = 0;
    if (tesselt_terminal_change_counter(terminal, &counter) != 0) return 0;
    return static_cast<std::int64_t>(counter);
}

}  // namespace

MemoryUsage TerminalEngine::memoryUsage() const {
    TesseltMemoryUsage record{};
    record.size = sizeof record;
    // Only the fetch needs the lock, since the sums below read the local record. A failed fetch
    // gives an all-default result instead of partial figures.
    if (locked([&] {
            return tesselt_terminal_get(core_.terminal(), TESSELT_DATA_MEMORY_USAGE, &record);
        }) != 0) {
        return MemoryUsage{};
    }
    const TesseltScreenMemory& p = record.primary;
    const TesseltScreenMemory& a = record.alternate;
    return MemoryUsage{record.compression_supported != 0,
                       sum(p.resident_bytes, a.resident_bytes),
                       sum(p.virtual_bytes, a.virtual_bytes),
                       sum(p.pages, a.pages),
                       sum(p.compressed_pages, a.compressed_pages),
                       sum(p.compressed_bytes, a.compressed_bytes),
                       sum(p.image_bytes, a.image_bytes)};
}

// Runs at most one compression step and returns true while more steps remain. The caller must hold
// the lock.
bool TerminalEngine::compressIfChanged() {
    const std::int64_t counter = changeCounter(core_.terminal());
    // Everything compressible in this content state has been compressed.
    if (counter == lastCompressedActivity_) return false;
    std::uint32_t status = TESSELT_COMPRESS_PROGRESS_DONE;
    const bool more =
        tesselt_terminal_compress_pages(core_.terminal(), TESSELT_COMPRESS_STEP, &status) == 0 &&
        status == TESSELT_COMPRESS_PROGRESS_MORE;
    // A failed step is recorded like a finished one, so it is not tried again until the counter
    // moves.
    if (!more) lastCompressedActivity_ = counter;
    return more;
}

bool TerminalEngine::compressScrollback() {
    return locked([&] { return compressIfChanged(); });
}

bool TerminalEngine::compressScrollbackIfIdle() {
    return locked([&] {
        const std::int64_t counter = changeCounter(core_.terminal());
        // Idle means that two successive calls see the same counter. If 5 was stored and the
        // counter is now 7, this call stores 7 and returns false; the next call compresses if it
        // still reads 7.
        if (counter != lastObservedActivity_) {
            lastObservedActivity_ = counter;
            return false;
        }
        return compressIfChanged();
    });
}

void TerminalEngine::reportFocus(bool focused) {
    const bool report = locked([&] {
        const bool changed = focusTold_ != focused;
        // The state is remembered even while the program has reporting switched off, so switching
        // it on later does not make an unchanged focus state count as news.
        focusTold_ = focused;
        return changed && core_.modeValue(kFocusReportMode).value_or(false);
    });
    if (!report) return;
    std::uint8_t buffer[kFocusReportCapacity];
    std::size_t length = 0;
    const TesseltFocusEvent event = focused ? TESSELT_FOCUS_GAINED : TESSELT_FOCUS_LOST;
    if (tesselt_focus_encode(event, buffer, sizeof buffer, &length) != 0 || length == 0) return;
    if (writeToPTY) writeToPTY(Bytes(buffer, length));
}

bool TerminalEngine::setScrollbackRowLimit(std::optional<std::int64_t> rows) {
    return locked([&] {
        // No value means the largest signed 64-bit count, and a negative one is raised to 0 before
        // the unsigned cast, which would otherwise turn -1 into a huge limit.
        const std::uint64_t limit =
            !rows ? static_cast<std::uint64_t>(INT64_MAX)
                  : static_cast<std::uint64_t>(std::max<std::int64_t>(0, *rows));
        if (tesselt_terminal_set(core_.terminal(), TESSELT_OPT_MAX_SCROLLBACK_ROWS, &limit) != 0)
            return false;
        // A new limit can change which rows exist, so the folds are marked for rebuilding and the
        // raised grid revision makes screenshotStillValid reject revisions taken earlier. A
        // refused limit touches neither.
        folds_.state().dirty = true;
        ++exclusions_.state().gridRevision;
        return true;
    });
}

}  // namespace TermEngine
