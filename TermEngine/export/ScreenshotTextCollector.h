#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "TermFrame/frame/FrameVisitor.h"

namespace TermEngine {

// Records the cells a capture walk sends and renders them as plain text, a Markdown code block,
// or an HTML pre element with inline styles (colours, bold, italic, faint, underline,
// strikethrough; masked secrets as dark blocks).
//
// Invariants: beginFrame forgets everything recorded before, so a collector can be reused;
// rowCount covers every stored row; rendering is a pure function of the recorded cells.
class ScreenshotTextCollector : public FrameVisitor {
  public:
    struct Cell {
        std::string text;
        RGB fg;
        // Absent: the default background shows.
        std::optional<RGB> bg;
        CellFlags flags;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    // row -> column -> cell.
    std::map<std::int64_t, std::map<std::int64_t, Cell>> rows;
    std::int64_t rowCount = 0;
    RGB background{0, 0, 0};
    RGB foreground{255, 255, 255};

    void beginFrame(const FrameHeader& header) override;
    void visitCell(std::uint16_t column, const RowDescriptor& row, const std::uint32_t* codepoints,
                   std::size_t count, RGB foreground, std::optional<RGB> background,
                   CellFlags flags, std::optional<RGB> underlineColor) override;

    std::string plainText() const;
    std::string markdown() const;
    std::string html() const;
};

}  // namespace TermEngine
