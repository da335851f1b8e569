// The C entries of the terminal object: creation, release, the change counter, page
// compression and viewport scrolling.
#include <cstring>

#include "c-api/CoreResult.h"
#include "c-api/HostAllocator.h"
#include "c-api/TerminalHandle.h"
#include "reply/SizeReport.h"
#include "zaririrovi.h"

using zaririrovi::CompressionMode;
using zaririrovi::CompressionProgress;
using zaririrovi::ViewportScroll;

// Creates, resizes, feeds, compresses, scrolls and frees terminals for the host. A handle comes
// from tesselt_terminal_new, which hands it out only once its core is initialised, and ends in
// tesselt_terminal_free. The change counter and page compression work on the primary screen even
// while the alternate one is shown, whereas scrolling moves the current screen. The asserts hold
// the scroll request to the layout the host passes by value: the tag, then the value at byte 8, 24
// bytes in total.
static_assert(sizeof(TesseltViewportScroll) == 24);
static_assert(offsetof(TesseltViewportScroll, value) == 8);

// The length is passed on to the allocator, so it must be the one the memory was handed out with,
// and the allocator must be the same too. Null memory, a zero length or an unusable allocator
// makes this a no-op.
void tesselt_free(const TesseltAllocator* allocator, void* memory, size_t length) noexcept {
    if (memory == nullptr || length == 0 || !zaririrovi::HostAllocator::usable(allocator)) {
        return;
    }
    zaririrovi::HostAllocator(allocator).deallocate(memory, length, 1);
}

TesseltResult tesselt_terminal_new(const TesseltAllocator* allocator, TesseltTerminal* out,
                                   uint16_t cols, uint16_t rows) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    if (cols == 0 || rows == 0) return TESSELT_INVALID_VALUE;
    TesseltTerminalObject* handle = nullptr;
    if (TesseltResult made = zaririrovi::createHostObject(allocator, &handle);
        made != TESSELT_SUCCESS) {
        return made;
    }
    zaririrovi::TerminalOptions options;
    options.columns = cols;
    options.rows = rows;
    // The handle is still private here, so a failed init destroys it and the host keeps the null
    // already written to out.
    if (zaririrovi::Status built = handle->terminal.init(std::move(options)); !built) {
        zaririrovi::destroyHostObject(handle);
        return zaririrovi::resultOf(built);
    }
    handle->terminal.inputReporting.promptRedraw = zaririrovi::PromptRedraw::none;
    handle->installHostSlots();
    *out = handle;
    return TESSELT_SUCCESS;
}

void tesselt_terminal_free(TesseltTerminal terminal) noexcept {
    zaririrovi::destroyHostObject(terminal);
}

TesseltResult tesselt_terminal_resize(TesseltTerminal terminal, uint16_t cols, uint16_t rows,
                                      uint32_t cell_width_px, uint32_t cell_height_px) noexcept {
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::Terminal& core = terminal->terminal;
    // Sampled before the resize, so the callback below depends on whether synchronized output was
    // on when the call began.
    const bool synchronized = core.modes.get(zaririrovi::Mode::synchronizedOutput);
    zaririrovi::Terminal::ResizeRequest request;
    request.cols = cols;
    request.rows = rows;
    request.cellWidth = cell_width_px;
    request.cellHeight = cell_height_px;
    request.hasPixelSize = true;
    // A failed resize returns before the callback and the size report, so the host hears of
    // neither.
    if (zaririrovi::Status resized = core.resize(request); !resized) {
        return zaririrovi::resultOf(resized);
    }
    if (synchronized && terminal->callbacks.synchronizedOutput != nullptr) {
        terminal->callbacks.synchronizedOutput(terminal, terminal->callbacks.userdata, false);
    }
    // The report repeats the requested size, rows before columns, with pixel sizes per cell and
    // not for the whole screen.
    if (core.modes.get(zaririrovi::Mode::inBandSizeReports)) {
        zaririrovi::writeInBandSizeReport(
            terminal->handler().host.writePty,
            zaririrovi::SizeReport{rows, cols, cell_width_px, cell_height_px});
    }
    return TESSELT_SUCCESS;
}

void tesselt_terminal_vt_write(TesseltTerminal terminal, const uint8_t* bytes,
                               size_t length) noexcept {
    // There is no result to return, so null arguments are dropped silently.
    if (terminal == nullptr || bytes == nullptr) return;
    terminal->vt.write(bytes, length);
}

TesseltResult tesselt_terminal_change_counter(TesseltTerminal terminal, uint64_t* out) noexcept {
    if (terminal == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    *out = terminal->terminal.primary().pages().changeCounter();
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_terminal_compress_pages(TesseltTerminal terminal, TesseltCompressMode mode,
                                              uint32_t* out_progress) noexcept {
    if (terminal == nullptr || out_progress == nullptr || mode > TESSELT_COMPRESS_FULL_PASS) {
        return TESSELT_INVALID_VALUE;
    }
    // A result of "more" tells the host that calling again has work left to do.
    const CompressionProgress progress = terminal->terminal.primary().pages().compressPages(
        mode == TESSELT_COMPRESS_STEP ? CompressionMode::step : CompressionMode::fullPass);
    *out_progress = progress == CompressionProgress::moreWork ? TESSELT_COMPRESS_PROGRESS_MORE
                                                              : TESSELT_COMPRESS_PROGRESS_DONE;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_terminal_scroll_viewport(TesseltTerminal terminal,
                                               TesseltViewportScroll scroll) noexcept {
    if (terminal == nullptr || scroll.tag > TESSELT_SCROLL_PROMPT) return TESSELT_INVALID_VALUE;
    ViewportScroll request;
    switch (scroll.tag) {
        case TESSELT_SCROLL_TOP:
            request = ViewportScroll::toTop();
            break;
        case TESSELT_SCROLL_BOTTOM:
            request = ViewportScroll::toActive();
            break;
        case TESSELT_SCROLL_DELTA_ROW:
            request = ViewportScroll::byRows(scroll.value.delta);
            break;
        case TESSELT_SCROLL_ROW:
            request = ViewportScroll::toRow(scroll.value.row);
            break;
        // The tag was range-checked above, so this is the prompt case. It reads the same delta
        // member as row scrolling, but counts prompts.
        default:
            request = ViewportScroll::byPrompts(scroll.value.delta);
            break;
    }
    // Counts every accepted request, even one that leaves the viewport where it was. Each screen
    // slot has its own count, which tesselt_terminal_get reports as the viewport counter.
    ++terminal->viewportScrolls[terminal->activeSlot()];
    terminal->terminal.screen().pages().scroll(request);
    return TESSELT_SUCCESS;
}
