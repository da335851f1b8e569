// The capture text collector: cells recorded from a walk and rendered as plain text, Markdown
// and HTML, case by case.
#include <gtest/gtest.h>

#include "TermEngine/export/ScreenshotTextCollector.h"

using TermEngine::CellFlags;
using TermEngine::FrameHeader;
using TermEngine::RGB;
using TermEngine::RowDescriptor;
using TermEngine::ScreenshotTextCollector;

namespace {

constexpr RGB kRed{255, 0, 0};
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlue{0, 0, 200};
// The opening tag for a black background and white text, the colours set in the header of the
// table test and also those a collector uses before its first frame.
constexpr const char* kPre =
    "<pre style=\"background:#000000;color:#ffffff;padding:14px 16px;border-radius:8px;"
    "font-family:'JetBrains "
    "Mono',SFMono-Regular,Menlo,monospace;font-size:13px;line-height:1.35;overflow-x:auto\">";

// One visitCell call as data. The default foreground equals the header's, so such a cell needs no
// colour in HTML; an empty bg means the cell has no background of its own, and empty text means no
// code points are passed.
struct DrawnCell {
    std::uint16_t row;
    std::uint16_t column;
    std::u32string text;
    RGB fg = kWhite;
    std::optional<RGB> bg;
    std::uint16_t flags = 0;
};

// The expected Markdown is not stored, because it is the plain text inside a console fence.
struct Case {
    const char* name;
    std::uint16_t rows;
    std::vector<DrawnCell> cells;
    std::string plain;
    // The HTML between the pre element's tags.
    std::string htmlBody;
};

// Makes one cell per code point in consecutive columns, all with the same look. It suits narrow
// characters only, since a wide one would need the column to advance by two.
std::vector<DrawnCell> letters(std::uint16_t row, std::uint16_t column, std::u32string text,
                               RGB fg = kWhite, std::uint16_t flags = 0,
                               std::optional<RGB> bg = std::nullopt) {
    std::vector<DrawnCell> cells;
    for (const char32_t c : text)
        cells.push_back({row, column++, std::u32string(1, c), fg, bg, flags});
    return cells;
}

// Appends the lists in argument order, which becomes the order of the visitCell calls.
template <typename... Lists>
std::vector<DrawnCell> join(Lists... lists) {
    std::vector<DrawnCell> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

// Gaps count columns: "a" at 0 and "b" at 5 leave four fillers, while a wide cell at 3 also covers
// 4, so none follows it. A masked cell shows one block per column instead of its text, two for a
// wide one, and loses its background. Its red foreground is still written, but the later grey
// declaration wins in CSS. Inverse swaps the colours and takes the header's background when the
// cell has none. Overline and selected leave no mark in the HTML.
std::vector<Case> cases() {
    return {
        {"plain letters", 1, letters(0, 0, U"abc"), "abc", "abc"},
        {"red bold run shares one span", 1,
         join(letters(0, 0, U"ok", kRed, CellFlags::bold), letters(0, 2, U"!")), "ok!",
         "<span style=\"color:#ff0000;font-weight:bold\">ok</span>!"},
        {"escaping once, in HTML only", 1, letters(0, 0, U"a<b&amp;>"), "a<b&amp;>",
         "a&lt;b&amp;amp;&gt;"},
        {"gaps are filler spaces, trailing plain spaces go", 1,
         join(letters(0, 0, U"a"), letters(0, 5, U"b"), letters(0, 6, U"  ")), "a    b", "a    b"},
        {"a trailing space with a background stays", 1,
         join(letters(0, 0, U"a"), letters(0, 1, U" ", kWhite, 0, kBlue)), "a ",
         "a<span style=\"background:#0000c8\"> </span>"},
        {"a wide character covers two columns", 1,
         join(letters(0, 0, U"a"),
              std::vector<DrawnCell>{{0, 3, U"\u4e2d", kWhite, std::nullopt, CellFlags::wide}},
              letters(0, 5, U"b")),
         "a  \u4e2db", "a  \u4e2db"},
        {"a masked wide cell",
         1,
         {{0, 0, U"xy", kWhite, kBlue, CellFlags::redacted | CellFlags::wide}},
         "\u2588\u2588",
         "<span style=\"color:#3b414c\">\u2588\u2588</span>"},
        {"a masked cell keeps its own colour declaration first",
         1,
         {{0, 0, U"", kRed, std::nullopt, CellFlags::redacted}},
         "\u2588",
         "<span style=\"color:#ff0000;color:#3b414c\">\u2588</span>"},
        {"inverse without background", 1, letters(0, 0, U"r", RGB{1, 2, 3}, CellFlags::inverse),
         "r", "<span style=\"color:#000000;background:#010203\">r</span>"},
        {"inverse with background", 1, letters(0, 0, U"r", kRed, CellFlags::inverse, kBlue), "r",
         "<span style=\"color:#0000c8;background:#ff0000\">r</span>"},
        {"every decoration in order", 1,
         letters(0, 0, U"d", kWhite,
                 CellFlags::bold | CellFlags::italic | CellFlags::faint | CellFlags::underline |
                     CellFlags::strikethrough | CellFlags::overline | CellFlags::selected),
         "d",
         "<span style=\"font-weight:bold;font-style:italic;opacity:.6;text-decoration:underline "
         "line-through\">d</span>"},
        {"empty rows below stay as lines", 3, letters(0, 0, U"ab"), "ab\n\n", "ab\n\n"},
        {"runs never cross lines", 2, join(letters(0, 0, U"x", kRed), letters(1, 0, U"y", kRed)),
         "x\ny", "<span style=\"color:#ff0000\">x</span>\n<span style=\"color:#ff0000\">y</span>"},
        {"invisible text is spaces with its look", 1,
         join(letters(0, 0, U"pw", kRed, CellFlags::invisible | CellFlags::underline),
              letters(0, 2, U"!")),
         "  !", "<span style=\"color:#ff0000;text-decoration:underline\">  </span>!"},
        {"cells beyond the header's rows add lines", 1, letters(2, 0, U"z"), "\n\nz", "\n\nz"},
        {"surrogates and out-of-range code points are dropped",
         1,
         {{0, 0, std::u32string{U'a', char32_t(0xD800), char32_t(0x110000)}, kWhite, std::nullopt,
           0}},
         "a",
         "a"},
    };
}

TEST(ScreenshotTextCollector, RendersEachCaseInAllThreeForms) {
    for (const Case& c : cases()) {
        ScreenshotTextCollector collector;
        FrameHeader header;
        header.cols = 80;
        header.rows = c.rows;
        header.background = RGB{0, 0, 0};
        header.foreground = kWhite;
        collector.beginFrame(header);
        // Cells arrive in the order of the table, and a row number may lie past the header's row
        // count: a cell in row 2 of a one-row frame yields two empty lines first.
        for (const DrawnCell& cell : c.cells) {
            // visitCell takes 32-bit integers, so the characters are copied one by one. This also
            // lets 0xD800 and 0x110000 through unchanged, leaving it to the collector to drop
            // them.
            std::vector<std::uint32_t> codepoints(cell.text.begin(), cell.text.end());
            collector.visitCell(cell.column, RowDescriptor{cell.row, false, false, false},
                                codepoints.empty() ? nullptr : codepoints.data(), codepoints.size(),
                                cell.fg, cell.bg, CellFlags{cell.flags}, std::nullopt);
        }
        // All three forms are read from the same collector, so rendering one must not use up the
        // recorded cells.
        EXPECT_EQ(collector.plainText(), c.plain) << c.name;
        // The Markdown body is not escaped; "a<b&amp;>" stays as it is inside the fence.
        EXPECT_EQ(collector.markdown(), "```console\n" + c.plain + "\n```") << c.name;
        EXPECT_EQ(collector.html(), kPre + c.htmlBody + "</pre>") << c.name;
    }
}

TEST(ScreenshotTextCollector, StartsEmptyAndForgetsAnEarlierFrame) {
    ScreenshotTextCollector collector;
    // Before the first beginFrame there are no rows, yet the HTML is still a complete, empty pre
    // element.
    EXPECT_EQ(collector.plainText(), "");
    EXPECT_EQ(collector.html(), std::string(kPre) + "</pre>");
    FrameHeader header;
    header.rows = 2;
    header.background = RGB{16, 32, 48};
    header.foreground = RGB{200, 201, 202};
    collector.beginFrame(header);
    const std::uint32_t a = 'a';
    // This foreground equals the header's, so on its own the cell would need no span.
    collector.visitCell(0, RowDescriptor{1, false, false, false}, &a, 1, RGB{200, 201, 202},
                        std::nullopt, {}, std::nullopt);
    // Visits the same row and column again. The later cell replaces the earlier one, so the text
    // has a single "a" and the HTML shows it in the second colour.
    collector.visitCell(0, RowDescriptor{1, false, false, false}, &a, 1, RGB{1, 1, 1}, std::nullopt,
                        {}, std::nullopt);
    EXPECT_EQ(collector.plainText(), "\na");
    // The header's colours are written as two hex digits per channel: 16, 32, 48 gives 102030.
    EXPECT_TRUE(collector.html().starts_with("<pre style=\"background:#102030;color:#c8c9ca;"));
    EXPECT_TRUE(collector.html().ends_with("\n<span style=\"color:#010101\">a</span></pre>"));
    header.rows = 1;
    // A new frame drops the old cells and takes the new row count. One empty row renders as an
    // empty string, since line feeds only separate rows.
    collector.beginFrame(header);
    EXPECT_EQ(collector.plainText(), "");
    EXPECT_EQ(collector.rowCount, 1);
}

}  // namespace
