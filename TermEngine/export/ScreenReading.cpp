// Composing the reading text of a screen.
#include "TermEngine/export/ScreenReading.h"

namespace TermEngine {
namespace {

// U+2500...U+259F are E2 94 80 ... E2 96 9F in UTF-8.
bool isBoxDrawing(const std::string& row, std::size_t at) {
    // The character needs three bytes, so a sequence cut off at the row's end is not matched and
    // its bytes are kept.
    if (at + 2 >= row.size() || static_cast<unsigned char>(row[at]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(row[at + 1]);
    const auto third = static_cast<unsigned char>(row[at + 2]);
    // Second bytes 94 and 95 cover U+2500 to U+257F with any third byte; 96 reaches U+25BF, so the
    // third byte is limited: E2 96 A0 (U+25A0) stays.
    return (second >= 0x94 && second <= 0x95) || (second == 0x96 && third <= 0x9F);
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The row's first maximumColumns characters with box drawing as spaces; `cut` tells whether
// characters were left out.
std::string readableRow(const std::string& row, bool& cut) {
    std::string plain;
    plain.reserve(row.size());
    std::uint32_t characters = 0;
    for (std::size_t at = 0; at < row.size(); ++at) {
        // Only first bytes count, so the cut falls between characters; a row of exactly 512 is
        // whole, the 513th sets `cut`.
        if (!isContinuationByte(row[at]) && ++characters > ScreenReading::maximumColumns) {
            cut = true;
            break;
        }
        if (isBoxDrawing(row, at)) {
            plain += ' ';
            // Skips two bytes; the loop's own step passes the third.
            at += 2;
        } else {
            plain += row[at];
        }
    }
    return plain;
}

}  // namespace

ScreenReading ScreenReading::compose(const std::vector<std::string>& rows) {
    ScreenReading reading;
    reading.truncated = rows.size() > maximumRows;
    std::string text;
    for (std::size_t index = 0; index < rows.size() && index < maximumRows; ++index) {
        bool cut = false;
        const std::string row = readableRow(rows[index], cut);
        // Rows after the first also pay for their line feed.
        const std::size_t added = row.size() + (index == 0 ? 0 : 1);
        if (text.size() + added > maximumBytes) {
            reading.truncated = true;
            break;
        }
        if (index != 0) text += '\n';
        text += row;
        reading.truncated = reading.truncated || cut;
    }
    // Set even for no rows: the text is then empty, not absent.
    reading.text = std::move(text);
    return reading;
}

}  // namespace TermEngine
