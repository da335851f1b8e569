/*
 * Formats a size report of any of the five kinds and sends the in-band one. In each report the
 * vertical number comes before the horizontal one, and the pixel totals are cell counts times cell
 * size.
 */
#include "reply/SizeReport.h"

namespace zaririrovi {

Status encodeSizeReport(ReplyBuilder& out, SizeReportKind kind, const SizeReport& size) noexcept {
    // Widened before multiplying, since 65535 rows of 70000 pixels make 4587450000, more than 32
    // bits hold.
    const uint64_t rows = size.rows;
    const uint64_t columns = size.columns;
    const uint64_t width = size.cellWidth;
    const uint64_t height = size.cellHeight;
    auto pair = [&](std::string_view start, uint64_t a, uint64_t b) {
        out.append(start);
        out.appendDecimal(a);
        out.append(';');
        out.appendDecimal(b);
        out.append('t');
    };
    switch (kind) {
        case SizeReportKind::inBand:
            out.append("\x1b[48;");
            out.appendDecimal(rows);
            out.append(';');
            out.appendDecimal(columns);
            out.append(';');
            // The empty start lets the helper finish a sequence already begun: 24 rows and 80
            // columns of cells 8 wide and 16 high give ESC [48;24;80;384;640t.
            pair("", rows * height, columns * width);
            break;
        case SizeReportKind::textAreaPixels:
            pair("\x1b[4;", rows * height, columns * width);
            break;
        case SizeReportKind::cellPixels:
            pair("\x1b[6;", height, width);
            break;
        case SizeReportKind::textAreaCells:
            pair("\x1b[8;", rows, columns);
            break;
        case SizeReportKind::screenCells:
            pair("\x1b[9;", rows, columns);
            break;
    }
    return out.status();
}

void writeInBandSizeReport(const ReplySink& reply, const std::optional<SizeReport>& size) noexcept {
    if (!size || !reply.installed()) return;
    ReplyBuffer<inBandSizeReportBufferSize> out;
    if (encodeSizeReport(out, SizeReportKind::inBand, *size).ok()) reply(out.view());
}

}  // namespace zaririrovi
