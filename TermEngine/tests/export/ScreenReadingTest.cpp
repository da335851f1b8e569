/*
 * Checks how ScreenReading::compose joins screen rows into one text, with line and block glyphs
 * blanked and with limits on rows, columns and bytes. Each result carries the text and a truncated
 * flag, which is expected only when something was left out. The limits come from the class's
 * constants, except for the row counts, which are written out in the table.
 */
#include <gtest/gtest.h>

#include "TermEngine/export/ScreenReading.h"

namespace TermEngine {
namespace {

std::vector<std::string> rowsOf(std::size_t count, const std::string& row) {
    return std::vector<std::string>(count, row);
}

TEST(ScreenReadingTest, composesRowsWithBoxDrawingAsSpaces) {
    // Each three-byte glyph becomes one space, so three glyphs plus the existing space put four
    // spaces before "top". Trailing spaces are kept, and the empty third row still adds its line
    // feed.
    const auto reading = ScreenReading::compose(
        {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 top", "\xE2\x94\x82 caf\xC3\xA9 \xE2\x96\x88", ""});
    ASSERT_TRUE(reading.text);
    EXPECT_EQ(*reading.text, "    top\n  caf\xC3\xA9  \n");
    EXPECT_FALSE(reading.truncated);
    // Just outside the range stays.
    EXPECT_EQ(*ScreenReading::compose({"\xE2\x93\xBF\xE2\x96\xA0"}).text,
              "\xE2\x93\xBF\xE2\x96\xA0");
}

TEST(ScreenReadingTest, limitsRowsColumnsAndBytes) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::size_t expectedRows;
        std::size_t expectedRowBytes;
        bool truncated;
    };
    const std::string wide(ScreenReading::maximumColumns + 10, 'w');
    const std::string full(ScreenReading::maximumColumns, 'x');
    // Each character takes two bytes, so a row at the column limit has twice as many bytes and
    // must still count as full, not cut.
    const std::string accented = [] {
        std::string row;
        for (std::uint32_t i = 0; i < ScreenReading::maximumColumns; ++i) row += "\xC3\xA9";
        return row;
    }();
    const std::vector<Case> cases = {
        {"220 rows fit", rowsOf(220, "r"), 220, 1, false},
        {"300 rows keep 220", rowsOf(300, "r"), 220, 1, true},
        {"wide rows are cut", rowsOf(3, wide), 3, ScreenReading::maximumColumns, true},
        {"full rows fit", rowsOf(3, full), 3, ScreenReading::maximumColumns, false},
        {"characters, not bytes, are columns", rowsOf(3, accented), 3,
         2 * ScreenReading::maximumColumns, false},
        // 128 rows of 512 bytes plus their line feeds pass 65,536 bytes at the 128th row.
        {"byte limit ends at the last whole row", rowsOf(200, full), 127,
         ScreenReading::maximumColumns, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto reading = ScreenReading::compose(test.rows);
        ASSERT_TRUE(reading.text);
        EXPECT_LE(reading.text->size(), ScreenReading::maximumBytes);
        // Line feeds stand between rows, not after the last one, so the count starts at 1.
        std::size_t rows = 1;
        for (char c : *reading.text) rows += c == '\n';
        EXPECT_EQ(rows, test.expectedRows);
        // The first line feed's offset is the first row's length in bytes; this needs at least two
        // rows in each case.
        EXPECT_EQ(reading.text->find('\n'), test.expectedRowBytes);
        EXPECT_EQ(reading.truncated, test.truncated);
    }
}

}  // namespace
}  // namespace TermEngine
