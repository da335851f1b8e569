#pragma once

#include <cstdint>
#include <span>

#include "TermFrame/frame/BidiRowMap.h"
#include "TermFrame/frame/FrameTypes.h"

namespace TermEngine {

// What a renderer (or a text collector) receives from a frame walk: the header, the search
// spans, then per row an offer (beginRow: answer true to get its cells), a gutter marker and a
// bidirectional map where there is one, the cells, and the end of the frame. Every operation
// has an empty default, so a visitor implements only what it uses.
class FrameVisitor {
public:
    virtual ~FrameVisitor() = default;

    virtual void beginFrame(const FrameHeader&) {}
    // codepoints is null only when the walk captured no code points at all; count 0 for a cell
    // without text. underlineColor is the colour a program set for the underline (absent: the
    // text's colour); the flags carry the underline's style.
    virtual void visitCell(std::uint16_t /*column*/, const RowDescriptor& /*row*/,
                           const std::uint32_t* /*codepoints*/, std::size_t /*count*/,
                           RGB /*foreground*/, std::optional<RGB> /*background*/, CellFlags,
                           std::optional<RGB> /*underlineColor*/) {}
    virtual void endFrame() {}
    virtual void setSearchSpans(std::span<const ViewportSpan>) {}
    virtual void foldMarker(std::uint16_t /*row*/, bool /*folded*/) {}
    virtual bool beginRow(std::uint16_t /*row*/, bool /*dirty*/) { return true; }
    virtual void rowLayout(std::uint16_t /*row*/, const BidiRowMap&) {}
};

}  // namespace TermEngine
