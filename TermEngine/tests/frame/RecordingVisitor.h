/*
 * Captures what a frame walk hands to its visitor, so a test can run visitFrame first and then
 * assert on plain containers. The callbacks store their arguments as they arrive, and textRows and
 * cellsOfRow rebuild rows from the stored cells afterwards. Nothing is cleared between frames, so
 * a test that wants a single frame starts with a fresh visitor.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TermFrame/frame/FrameVisitor.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine::Testing {

// Records every call of a frame walk.
struct RecordingVisitor : TermEngine::FrameVisitor {
    struct Cell {
        std::uint16_t column;
        TermEngine::RowDescriptor row;
        std::u32string text;
        TermEngine::RGB foreground;
        std::optional<TermEngine::RGB> background;
        TermEngine::CellFlags flags;
        std::optional<TermEngine::RGB> underlineColor;
    };
    // Holds the order of beginFrame, endFrame and setSearchSpans only; rows, cells, markers and
    // layouts go to their own members.
    std::vector<std::string> calls;
    std::vector<TermEngine::FrameHeader> headers;
    std::vector<Cell> cells;
    std::vector<std::uint16_t> offeredRows;
    std::vector<std::uint16_t> dirtyRows;
    std::vector<std::uint16_t> markers;
    std::map<std::uint16_t, TermEngine::BidiRowMap> layouts;
    bool wantRows = true;

    void beginFrame(const TermEngine::FrameHeader& header) override {
        calls.push_back("beginFrame");
        headers.push_back(header);
    }
    void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row,
                   const std::uint32_t* codepoints, std::size_t count, TermEngine::RGB fg,
                   std::optional<TermEngine::RGB> bg, TermEngine::CellFlags flags,
                   std::optional<TermEngine::RGB> underlineColor) override {
        // The code points are copied, so a recorded cell does not depend on the caller's buffer
        // once the call returns.
        cells.push_back({column, row,
                         std::u32string(reinterpret_cast<const char32_t*>(codepoints), count), fg,
                         bg, flags, underlineColor});
    }
    void endFrame() override { calls.push_back("endFrame"); }
    void setSearchSpans(std::span<const TermEngine::ViewportSpan>) override {
        calls.push_back("setSearchSpans");
    }
    void foldMarker(std::uint16_t row, bool) override { markers.push_back(row); }
    bool beginRow(std::uint16_t row, bool dirty) override {
        // Recorded before the answer is given, so rows declined through wantRows = false are still
        // listed.
        offeredRows.push_back(row);
        if (dirty) dirtyRows.push_back(row);
        return wantRows;
    }
    void rowLayout(std::uint16_t row, const TermEngine::BidiRowMap& map) override {
        layouts[row] = map;
    }

    // The text of each row of the last frame begun (gaps as spaces, masked cells as '#').
    std::vector<std::string> textRows() const {
        // The last header sets the number of lines; a cell on a row beyond it makes at() throw.
        std::vector<std::string> lines(headers.empty() ? 0 : headers.back().rows);
        for (const Cell& cell : cells) {
            std::string& line = lines.at(cell.row.row);
            // Fills skipped columns: with "a" at column 0 and "b" at column 3, the line grows from
            // 1 to 3 before "b" is added. Blanks after the last cell are not added.
            if (line.size() < cell.column) line.resize(cell.column, ' ');
            if (cell.flags.contains(TermEngine::CellFlags::redacted)) line += "#";
            for (const char32_t c : cell.text)
                TermEngine::appendUtf8(line, static_cast<std::uint32_t>(c));
        }
        return lines;
    }

    std::vector<Cell> cellsOfRow(std::uint16_t row) const {
        std::vector<Cell> found;
        for (const Cell& cell : cells) {
            if (cell.row.row == row) found.push_back(cell);
        }
        return found;
    }
};

}  // namespace TermEngine::Testing
