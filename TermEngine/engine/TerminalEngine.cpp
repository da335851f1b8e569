// The engine object: creation and teardown, output feeding, relaunch reset, resize, viewport
// scrolling and the admission of input.
#include "engine/TerminalEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "scanner/ScreenClearScanner.h"

namespace TermEngine {
namespace {

double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Leaves the alternate screen in all three of its forms.
constexpr std::string_view kLeaveAlternateScreen = "\033[?1049l\033[?1047l\033[?47l";
// Soft reset; numeric keypad; cursor keys, reverse video, side margins, every mouse mode and
// format, focus reports, bracketed paste and synchronized output off; autowrap and cursor on;
// the kitty keyboard stack emptied; attributes reset; an open hyperlink closed.
constexpr std::string_view kNeutralModes =
    "\033[!p\033>\033[?1;5;9;69;1000;1002;1003;1004;1005;1006;1015;1016;2004;2026l\033[?7;25h"
    "\033[<64u\033[=0;1u\033[0m\033]8;;\033\\";
constexpr std::uint8_t kCancel = 0x18;

}  // namespace

TerminalEngine::TerminalEngine(std::uint16_t columns, std::uint16_t rows,
                               std::int64_t maxScrollbackBytes)
    : autoFoldClock_(uptimeSeconds) {
    // Each constructor's result; on a failure everything made so far is freed, newest first.
    auto fail = [this](TesseltResult code) {
        tesselt_key_encoder_free(keyEncoder_);
        tesselt_render_state_row_cells_free(rowCells_);
        tesselt_render_state_row_iterator_free(rowIterator_);
        tesselt_render_state_free(renderState_);
        tesselt_terminal_free(terminal_);
        throw EngineError(code);
    };
    if (const auto r = tesselt_terminal_new(nullptr, &terminal_, columns, rows); r != 0) fail(r);
    if (const auto r = tesselt_render_state_new(nullptr, &renderState_); r != 0) fail(r);
    if (const auto r = tesselt_render_state_row_iterator_new(nullptr, &rowIterator_); r != 0) fail(r);
    if (const auto r = tesselt_render_state_row_cells_new(nullptr, &rowCells_); r != 0) fail(r);
    if (const auto r = tesselt_key_encoder_new(nullptr, &keyEncoder_); r != 0) fail(r);
    if (const auto r = tesselt_key_event_new(nullptr, &keyEvent_); r != 0) fail(r);
    installCoreCallbacks();
    const TesseltModeValue graphemeClusters{2027, true};
    tesselt_terminal_set(terminal_, TESSELT_OPT_MODE_DEFAULT, &graphemeClusters);
    const auto scrollback = static_cast<std::uint64_t>(std::max<std::int64_t>(0, maxScrollbackBytes));
    tesselt_terminal_set(terminal_, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollback);
}

TerminalEngine::~TerminalEngine() {
    // Nobody else holds the engine now, so no lock is taken. The engine's own pins go before the
    // terminal: freeing the terminal detaches the pins still bound to it, and a pin must be freed
    // exactly once.
    tesselt_key_event_free(keyEvent_);
    tesselt_key_encoder_free(keyEncoder_);
    tesselt_render_state_row_cells_free(rowCells_);
    tesselt_render_state_row_iterator_free(rowIterator_);
    tesselt_render_state_free(renderState_);
    freeTrackedPins();
    folds_.screenshot.excludedOutputs.clear();
    tesselt_terminal_free(terminal_);
}

void TerminalEngine::freeTrackedPins() {
    tesselt_tracked_pin_free(foldAnchor_);
    foldAnchor_ = nullptr;
}

// ---- Output ----

void TerminalEngine::feedOutput(Bytes bytes) {
    if (bytes.data() == nullptr || bytes.empty()) return;
    locked([&] { feedLocked(bytes.data(), bytes.size()); });
}

void TerminalEngine::feedOutputText(std::string_view text) {
    feedOutput(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void TerminalEngine::feedLocked(const std::uint8_t* bytes, std::size_t length) {
    ++folds_.screenshot.gridRevision;
    // Split at each full-screen clear, so it is recorded right after the core processed it.
    std::size_t written = 0;
    for (const std::size_t offset : folds_.clearScanner.scan(bytes, length)) {
        tesselt_terminal_vt_write(terminal_, bytes + written, offset - written);
        written = offset;
        recordScreenClear();
    }
    if (written < length) tesselt_terminal_vt_write(terminal_, bytes + written, length - written);
    folds_.dirty = true;
    trackCommands();
}

void TerminalEngine::writeCore(std::string_view bytes) {
    tesselt_terminal_vt_write(terminal_, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size());
}

void TerminalEngine::resetForRelaunch() {
    locked([&] {
        // No events while the old program's state is reset.
        auto events = std::exchange(onEvent, nullptr);
        const std::uint8_t cancel = kCancel;
        tesselt_terminal_vt_write(terminal_, &cancel, 1);
        if (alternateScreenActive()) writeCore(kLeaveAlternateScreen);
        writeCore(kNeutralModes);
        // Cursor to the last row's first column, then a line feed: the new shell starts on an
        // empty bottom line.
        char rowText[8];
        const auto end = std::to_chars(rowText, rowText + sizeof rowText, viewportRowCount()).ptr;
        std::string home = "\033[";
        home.append(rowText, end);
        home += ";1H\r\n";
        writeCore(home);
        folds_.clearScanner = ScreenClearScanner{};
        folds_.running.reset();
        folds_.finished.clear();
        folds_.pendingAutoFold.reset();
        folds_.dirty = true;
        ++folds_.screenshot.gridRevision;
        onEvent = std::move(events);
    });
}

// ---- Viewport and size ----

void TerminalEngine::resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                            std::uint32_t cellHeight) {
    locked([&] {
        (void)tesselt_terminal_resize(terminal_, columns, rows, cellWidth, cellHeight);
        // Folds, blocks and outcomes name rows that reflow just moved: start over, keeping the
        // screenshot state (with new revisions) and the running command without its row.
        FoldState fresh;
        fresh.screenshot = folds_.screenshot;
        ++fresh.screenshot.revision;
        ++fresh.screenshot.gridRevision;
        fresh.screenshot.reviewHiddenParts();
        fresh.running = folds_.running;
        if (fresh.running) fresh.running->row.reset();
        folds_ = std::move(fresh);
        freeTrackedPins();
    });
}

void TerminalEngine::scroll(std::int64_t delta) {
    locked([&] {
        if (foldViewActive()) {
            folds_.scrollFromBottom = std::max<std::int64_t>(0, folds_.scrollFromBottom - delta);
            return;
        }
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_DELTA_ROW;
        request.value.delta = delta;
        scrollCoreViewport(request);
    });
}

void TerminalEngine::scrollToBottom() {
    locked([&] { scrollToBottomLocked(); });
}

void TerminalEngine::scrollToBottomLocked() {
    folds_.scrollFromBottom = 0;
    TesseltViewportScroll request{};
    request.tag = TESSELT_SCROLL_BOTTOM;
    scrollCoreViewport(request);
}

void TerminalEngine::scrollCoreViewport(TesseltViewportScroll request) {
    (void)tesselt_terminal_scroll_viewport(terminal_, request);
}

// ---- Session links ----

bool TerminalEngine::admitInput(Bytes bytes) {
    if (onInputAttempt) onInputAttempt();
    if (admitInputToPTY) return admitInputToPTY(bytes);
    if (writeToPTY) {
        writeToPTY(bytes);
        return true;
    }
    return false;
}

std::string TerminalEngine::currentTitle() const {
    return locked([&] { return readText(TESSELT_DATA_TITLE); });
}

std::string TerminalEngine::currentWorkingDirectory() const {
    return locked([&] { return readText(TESSELT_DATA_PWD); });
}

void TerminalEngine::setAutoFoldClock(std::function<double()> clock) {
    locked([&] { autoFoldClock_ = std::move(clock); });
}

FoldState TerminalEngine::foldStateSnapshot() const {
    return locked([&] { return folds_; });
}

}  // namespace TermEngine
