/*
 * Feeds stored rows of text to a frame visitor cell by cell. A changed flag, set at the start and
 * by setRows, decides whether an unforced walk does anything; a completed walk clears it, even a
 * forced one.
 */
#include "TermRender/frame/TextFrameSource.h"

#include <utility>

namespace TermRender {

TextFrameSource::TextFrameSource(std::uint16_t columns, std::vector<std::string> rows)
    : columns_(columns), rows_(std::move(rows)) {}

void TextFrameSource::setRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
    changed_ = true;
}

bool TextFrameSource::visitFrame(TermEngine::FrameVisitor& visitor, bool force) {
    if (!force && !changed_) return false;
    TermEngine::FrameHeader header;
    header.cols = columns_;
    header.rows = static_cast<std::uint16_t>(rows_.size());
    header.background = {0x1e, 0x1e, 0x1e};
    header.foreground = {0xe0, 0xe0, 0xe0};
    visitor.beginFrame(header);
    for (std::uint16_t row = 0; row < header.rows; ++row) {
        if (!visitor.beginRow(row, true)) continue;
        const TermEngine::RowDescriptor descriptor{row, false, true, false};
        const std::string& text = rows_[row];
        for (std::uint16_t column = 0; column < columns_; ++column) {
            // Columns past the end of a row give codepoint 0. The cast keeps bytes above 127 from
            // turning negative and widening into huge codepoints.
            const std::uint32_t codepoint =
                column < text.size() ? static_cast<unsigned char>(text[column]) : 0;
            // Spaces and control codes are visited as cells with no codepoints.
            const bool hasText = codepoint > 0x20;
            visitor.visitCell(column, descriptor, &codepoint, hasText ? 1 : 0, header.foreground,
                              std::nullopt, {}, std::nullopt);
        }
    }
    visitor.endFrame();
    changed_ = false;
    return true;
}

}  // namespace TermRender
