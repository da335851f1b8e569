#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "TermEngine/core/CoreHandle.h"
#include "TermEngine/core/EngineError.h"
#include "TermFrame/frame/FrameTypes.h"
#include "common/Locked.h"
#include "zaririrovi.h"

namespace TermEngine {

// The shared core of one pane's terminal: the core objects and the one lock that serialises every
// touch of them. The engine and its feature objects each keep their own state and touch it, like
// the core objects, only under this lock.
//
// Invariants: the core objects exist for the whole life of the object; they are touched only with
// the lock held (inside `locked`); the lock is not re-entrant. Whoever keeps tracked pins of the
// terminal frees them before this object goes.
class EngineCore final {
  public:
    // Throws EngineError with the code of the first core constructor that failed; whatever was
    // made before it is freed.
    EngineCore(std::uint16_t columns, std::uint16_t rows);
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    template <typename Body>
    decltype(auto) locked(Body&& body) const {
        return lock_.withLock([&](std::monostate&) -> decltype(auto) { return body(); });
    }

    TesseltTerminal terminal() const { return terminal_.get(); }
    TesseltRenderState renderState() const { return renderState_.get(); }
    TesseltRenderStateRowIterator rowIterator() const { return rowIterator_.get(); }
    TesseltRenderStateRowCells rowCells() const { return rowCells_.get(); }
    TesseltKeyEncoder keyEncoder() const { return keyEncoder_.get(); }
    TesseltKeyEvent keyEvent() const { return keyEvent_.get(); }

    // Core reads (lock held); a failed read counts as the neutral value.
    bool alternateScreenActive() const;
    bool mouseReportingActive() const;
    std::optional<bool> modeValue(std::uint16_t mode) const;
    std::string readText(TesseltTerminalData data) const;
    std::int64_t cursorPromptRow() const;
    std::int64_t totalRows() const;
    std::uint16_t viewportRowCount() const;
    std::uint16_t columnCount() const;
    std::int64_t rowsBelowViewport() const;
    // Whether a screen row continues the row above it (soft wrap); absent when unreadable.
    std::optional<bool> wrapContinuation(std::int64_t row) const;
    // The text of one row cell by cell (spacer tails of wide characters left out, empty cells as
    // spaces), in the given coordinate space.
    std::string rowText(TesseltPointTag space, std::uint32_t row, std::uint32_t columns,
                        bool trimTrailing = true, std::uint32_t firstColumn = 0) const;
    // Whether any of the first `columns` cells of the screen row holds text.
    bool rowHasText(std::int64_t row, std::uint16_t columns) const;
    // False when the core refused; the viewport stays where it was then.
    [[nodiscard]] bool scrollViewport(TesseltViewportScroll request) const;
    // False when the core refused the selection; the old one stays then.
    [[nodiscard]] bool setSelection(const TesseltSelection* selection) const;
    std::optional<TesseltSelection> currentSelection() const;
    // The selection's two ends as screen points in reading order (row, then column); absent when
    // either end cannot be resolved.
    std::optional<std::pair<TesseltPointCoordinate, TesseltPointCoordinate>> selectionScreenPoints(
        const TesseltSelection& selection) const;
    // The default foreground and background as drawn: the terminal's colours (white on black
    // when unreadable), swapped under reverse video.
    std::pair<RGB, RGB> effectiveDefaultColors() const;
    template <typename Value>
    std::optional<Value> readCoreData(TesseltTerminalData data) const {
        Value value{};
        if (tesselt_terminal_get(terminal(), data, &value) != 0) return std::nullopt;
        return value;
    }

  private:
    mutable OmbryCommon::Locked<> lock_;
    TerminalHandle terminal_;

    RenderStateHandle renderState_;
    RowIteratorHandle rowIterator_;
    RowCellsHandle rowCells_;
    KeyEncoderHandle keyEncoder_;
    KeyEventHandle keyEvent_;
};

}  // namespace TermEngine
