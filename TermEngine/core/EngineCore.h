#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "TermEngine/core/CoreHandle.h"
#include "TermEngine/core/EngineError.h"
#include "TermEngine/folds/FoldState.h"
#include "base/Locked.h"
#include "zaririrovi.h"

namespace TermEngine {

// The shared core of one pane's terminal: the core objects, the one lock that serialises every
// touch of them, and the command and fold state that the engine and its feature objects read
// and change under that lock.
//
// Invariants: the core objects exist for the whole life of the object; they, `folds` and
// `foldAnchor` are touched only with the lock held (inside `locked`); the lock is not
// re-entrant. Tracked pins are freed before the terminal (members are destroyed in reverse
// order of declaration).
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
    template <typename Value>
    std::optional<Value> readCoreData(TesseltTerminalData data) const {
        Value value{};
        if (tesselt_terminal_get(terminal(), data, &value) != 0) return std::nullopt;
        return value;
    }

  private:
    mutable OmbryBase::Locked<> lock_;
    TerminalHandle terminal_;

  public:
    // Command blocks, folds, outcomes and screenshot mode (its excluded outputs own tracked pins).
    FoldState folds;
    // Follows the newest scanned row, so a scrollback trim can be detected.
    TrackedPinHandle foldAnchor;

  private:
    RenderStateHandle renderState_;
    RowIteratorHandle rowIterator_;
    RowCellsHandle rowCells_;
    KeyEncoderHandle keyEncoder_;
    KeyEventHandle keyEvent_;
};

}  // namespace TermEngine
