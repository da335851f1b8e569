#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TermFrame/frame/BidiRowMap.h"
#include "TermFrame/frame/FrameTypes.h"
#include "TermRender/text/TerminalTextSnapshot.h"

namespace TermRender {

// Collects the visible text during a frame walk (it receives the frame builder's visits) and
// builds a TerminalTextSnapshot at the end of each frame. Rows the builder reuses keep their
// stored cells, so a partial frame redoes only the rebuilt rows.
//
// Invariants: `units_` is the UTF-16 length of all stored cell texts and never passes
// `unitBudget`; at most `columnLimit` x `rowLimit` cells are collected.
class TerminalTextCollector {
  public:
    static constexpr std::int64_t unitBudget = 1'048'576;
    static constexpr int columnLimit = 1'000;
    static constexpr int rowLimit = 500;
    // Scalars of one cell read at most.
    static constexpr std::size_t cellScalarLimit = 1'024;

    // A partial frame whose content moved up `scrolledRows` rows keeps the rows that stayed, one
    // place higher each; the rows that come in are visited anew.
    void beginFrame(std::uint16_t columns, std::uint16_t rows,
                    const std::optional<TermEngine::CursorInfo>& cursor, TermEngine::FrameDamage damage,
                    std::uint16_t scrolledRows = 0);
    void beginRow(std::uint16_t row);
    void setRowMap(const TermEngine::BidiRowMap& map, std::uint16_t row);
    void addCell(std::uint16_t column, std::uint16_t row, const std::uint32_t* scalars, std::size_t count,
                 TermEngine::CellFlags flags);
    void endFrame();

    const TerminalTextSnapshot& snapshot() const { return snapshot_; }

  private:
    struct StoredCell {
        int col = 0;
        int width = 1;
        std::u16string text;
        bool clipped = false;
    };

    std::u16string cellText(const std::uint32_t* scalars, std::size_t count, int width,
                            TermEngine::CellFlags flags, bool& clipped) const;
    int displayColumn(std::size_t row, int column) const;

    std::vector<std::vector<StoredCell>> rows_;
    std::vector<std::optional<TermEngine::BidiRowMap>> maps_;
    std::vector<bool> needsSort_;
    int cols_ = 0;
    std::optional<TermEngine::CursorInfo> cursor_;
    std::int64_t units_ = 0;
    bool budgetExhausted_ = false;
    bool dimensionsClipped_ = false;
    TerminalTextSnapshot snapshot_;
};

}  // namespace TermRender
