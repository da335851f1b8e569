// The engine object: creation and teardown, output feeding, relaunch reset, resize, viewport
// scrolling and the admission of input.
#include "TermEngine/engine/TerminalEngine.h"

#include <algorithm>
#include <charconv>

#include "TermEngine/mouse/MouseReporter.h"
#include "TermEngine/scanner/ScreenClearScanner.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermEngine/selection/SelectionController.h"

namespace TermEngine {
namespace {

// Leaves the alternate screen in all three of its forms.
constexpr std::string_view kLeaveAlternateScreen = "\033[?1049l\033[?1047l\033[?47l";
// Soft reset; numeric keypad; cursor keys, reverse video, side margins, every mouse mode and
// format, focus reports, bracketed paste, synchronized output and colour-scheme reports off;
// autowrap and cursor on; the kitty keyboard stack emptied; attributes reset; an open hyperlink
// closed.
constexpr std::string_view kNeutralModes =
    "\033[!p\033>\033[?1;5;9;69;1000;1002;1003;1004;1005;1006;1015;1016;2004;2026;2031l\033[?7;25h"
    "\033[<64u\033[=0;1u\033[0m\033]8;;\033\\";
constexpr std::uint8_t kCancel = 0x18;
// The private mode (DEC 2027) under which cursor movement and widths follow grapheme clusters.
constexpr std::uint16_t kGraphemeClusterMode = 2027;

}  // namespace

TerminalEngine::TerminalEngine(std::uint16_t columns, std::uint16_t rows,
                               std::int64_t maxScrollbackBytes)
    : core_(columns, rows) {
    installCoreCallbacks();
    const TesseltModeValue graphemeClusters{kGraphemeClusterMode, true};
    setCoreOption(TESSELT_OPT_MODE_DEFAULT, &graphemeClusters);
    const auto scrollback =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, maxScrollbackBytes));
    setCoreOption(TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollback);
}

void TerminalEngine::setCoreOption(TesseltTerminalOption option, const void* value) {
    if (const TesseltResult code = tesselt_terminal_set(core_.terminal(), option, value);
        code != 0) {
        throw EngineError(code);
    }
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
    ++exclusions_.state().gridRevision;
    feedingOutput_ = true;
    // Split at each full-screen clear, so it is recorded right after the core processed it.
    std::size_t written = 0;
    for (const std::size_t offset : folds_.state().clearScanner.scan(bytes, length)) {
        tesselt_terminal_vt_write(core_.terminal(), bytes + written, offset - written);
        written = offset;
        // A clear forgets the typed command line shell integration hinted.
        commandLine_.forgetHintedCommandLineAfterClear();
        folds_.recordScreenClear();
    }
    if (written < length)
        tesselt_terminal_vt_write(core_.terminal(), bytes + written, length - written);
    feedingOutput_ = false;
    folds_.state().dirty = true;
    folds_.trackCommands();
}

void TerminalEngine::writeCore(std::string_view bytes) {
    tesselt_terminal_vt_write(core_.terminal(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size());
}

void TerminalEngine::resetForRelaunch() {
    locked([&] {
        // No events while the old program's state is reset.
        auto events = std::exchange(onEvent, nullptr);
        const std::uint8_t cancel = kCancel;
        tesselt_terminal_vt_write(core_.terminal(), &cancel, 1);
        if (core_.alternateScreenActive()) writeCore(kLeaveAlternateScreen);
        writeCore(kNeutralModes);
        // Cursor to the last row's first column, then a line feed: the new shell starts on an
        // empty bottom line.
        char rowText[8];
        const auto end =
            std::to_chars(rowText, rowText + sizeof rowText, core_.viewportRowCount()).ptr;
        std::string home = "\033[";
        home.append(rowText, end);
        home += ";1H\r\n";
        writeCore(home);
        folds_.state().clearScanner = ScreenClearScanner{};
        folds_.state().running.reset();
        folds_.state().finished.clear();
        folds_.state().pendingAutoFold.reset();
        folds_.state().dirty = true;
        ++exclusions_.state().gridRevision;
        onEvent = std::move(events);
    });
}

// ---- Viewport and size ----

void TerminalEngine::resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                            std::uint32_t cellHeight) {
    locked([&] {
        // A refused size moved no row: the folds and blocks still hold.
        if (tesselt_terminal_resize(core_.terminal(), columns, rows, cellWidth, cellHeight) != 0)
            return;
        // Folds, blocks and outcomes name rows that reflow just moved: start over, keeping the
        // screenshot state (with new revisions) and the running command without its row.
        ScreenshotState& shot = exclusions_.state();
        ++shot.revision;
        ++shot.gridRevision;
        shot.reviewHiddenParts();
        folds_.startOverAfterReflow();
    });
}

bool TerminalEngine::scroll(std::int64_t delta) {
    return locked([&] {
        if (folds_.foldViewActive()) {
            folds_.state().scrollFromBottom =
                std::max<std::int64_t>(0, folds_.state().scrollFromBottom - delta);
            return true;
        }
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_DELTA_ROW;
        request.value.delta = delta;
        return core_.scrollViewport(request);
    });
}

bool TerminalEngine::scrollToBottom() {
    return locked([&] { return folds_.scrollToBottomLocked(); });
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
    return locked([&] { return core_.readText(TESSELT_DATA_TITLE); });
}

std::string TerminalEngine::currentWorkingDirectory() const {
    return locked([&] { return core_.readText(TESSELT_DATA_PWD); });
}

// ---- Per-view controllers ----

std::unique_ptr<MouseReporter> TerminalEngine::makeMouseReporter() {
    // The reporter keeps the engine alive, so its writes may reach the session links.
    return std::make_unique<MouseReporter>(shared_from_this(), core_, [this](Bytes bytes) {
        if (writeToPTY) writeToPTY(bytes);
    });
}

std::unique_ptr<TerminalSearch> TerminalEngine::makeSearch() {
    return std::make_unique<TerminalSearch>(shared_from_this(), core_, folds_, exclusions_);
}

std::unique_ptr<SelectionController> TerminalEngine::makeSelectionController() {
    return std::make_unique<SelectionController>(shared_from_this(), core_, folds_);
}

}  // namespace TermEngine
