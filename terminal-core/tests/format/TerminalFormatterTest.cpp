// The terminal-wide and screen-level steps around the content: palette, modes, tab stops,
// margins, keyboard, working directory and the cursor state; and the screen's page walk.
#include <gtest/gtest.h>

#include <string>

#include "format/ScreenFormatter.h"
#include "support/FormatTestSupport.h"

namespace zaririrovi::testing {
namespace {

// Drives a terminal with raw escape sequences, or with direct calls where a state has to be
// forced, and compares the exported bytes with literals. This helper exports as VT with trimming
// on and no selection, so a caller varies only the extras mask. Screen content is part of the
// export, so a case that prints a character expects it beside the extra under test. Tests that
// export more than once reuse one terminal, and a later export sees what was fed in between.
std::string vtExtras(StreamTerminal& t, uint16_t extras) {
    return exportTerminal(t.terminal, ExportOptions{FormatKind::vt, false, true, extras, {}});
}

TEST(TerminalFormatterTest, ExtrasTable) {
    struct Case {
        const char* name;
        std::string input;
        uint16_t extras;
        std::string expected;
    };
    const Case cases[] = {
        {"modes at their defaults write nothing", "", formatterExtraModes, ""},
        {"a DEC mode set", "\x1b[?2004h", formatterExtraModes, "\x1b[?2004h"},
        {"an ANSI mode set", "\x1b[4h", formatterExtraModes, "\x1b[4h"},
        {"a mode on by default reset", "\x1b[?25l", formatterExtraModes, "\x1b[?25l"},
        {"no tab stops", "\x1b[3g", formatterExtraTabstops, "\x1b[3g\x1b[H"},
        {"two tab stops", "\x1b[3g\x1b[9G\x1bH\x1b[17G\x1bH", formatterExtraTabstops,
         "\x1b[3g\x1b[9G\x1bH\x1b[17G\x1bH\x1b[H"},
        {"full-screen region", "", formatterExtraScrollingRegion, ""},
        {"top and bottom margins", "\x1b[3;10r", formatterExtraScrollingRegion, "\x1b[3;10r"},
        {"left and right margins", "\x1b[?69h\x1b[2;30s", formatterExtraScrollingRegion,
         "\x1b[2;30s"},
        {"modifyOtherKeys", "\x1b[>4;2m", formatterExtraKeyboard, "\x1b[>4;2m"},
        {"working directory", "\x1b]7;file://h/tmp\x1b\\", formatterExtraPwd,
         "\x1b]7;file://h/tmp\x1b\\"},
        {"empty working directory", "", formatterExtraPwd, ""},
        {"cursor position", "\x1b[4;6H", formatterExtraCursor, "\x1b[4;6H"},
        {"pending wrap over a text cell", "\x1b[1;80Hx", formatterExtraCursor,
         "\x1b[79Cx\x1b[1;80Hx"},
        {"pending wrap over a wide character", "\x1b[1;79H\xe4\xb8\x96", formatterExtraCursor,
         "\x1b[78C\xe4\xb8\x96\x1b[1;79H\xe4\xb8\x96"},
        {"pen style", "\x1b[1;31m", formatterExtraStyle, "\x1b[0m\x1b[1m\x1b[38;5;1m"},
        {"open hyperlink", "\x1b]8;id=a;http://x\x1b\\", formatterExtraHyperlink,
         "\x1b]8;id=a;http://x\x1b\\"},
        {"protection", "\x1b[1\"q", formatterExtraProtection, "\x1b[1\"q"},
        {"kitty flags 0", "", formatterExtraKittyKeyboard, ""},
        {"kitty flags 31", "\x1b[=31;1u", formatterExtraKittyKeyboard, "\x1b[=31;1u"},
        {"G1 special graphics in GL", "\x1b)0\x0e", formatterExtraCharsets, "\x1b)0\x0e"},
    };
    // A new terminal for each case keeps modes, margins and tab stops from leaking into the next.
    // The pending-wrap rows depend on the 80 columns: x printed in column 80 leaves the cursor
    // there, so the export skips 79 columns, writes x as content, returns to 1;80 and prints x
    // again to bring the wrap state back. The wide character starts in column 79, so its replay
    // starts there too.
    for (const Case& c : cases) {
        StreamTerminal t(80, 24);
        t.feed(c.input);
        EXPECT_EQ(vtExtras(t, c.extras), c.expected) << c.name;
    }
}

TEST(TerminalFormatterTest, PendingWrapOverAnEmptyCell) {
    StreamTerminal t(80, 24);
    t.feed("\x1b[1;80Hx");
    *t.cursor().cell = Cell{};
    // With the last cell blank there is no character to replay, so a space is printed to reach the
    // wrap state, the cursor is saved, the space is erased with CSI X and the cursor is restored.
    // The literal is split after \x1b because a hex escape would swallow the 7 or 8 as another
    // digit.
    EXPECT_EQ(vtExtras(t, formatterExtraCursor),
              "\x1b[1;80H \x1b"
              "7\x1b[X\x1b"
              "8");
}

TEST(TerminalFormatterTest, PaletteInVtAndHtml) {
    StreamTerminal t(10, 2);
    t.feed("\x1b]4;1;rgb:cd/00/00\x1b\\");
    const std::string vt = vtExtras(t, formatterExtraPalette);
    EXPECT_NE(vt.find("\x1b]4;1;rgb:cd/00/00\x1b\\"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // Entry 0 comes first and entry 255 is present, though only entry 1 was changed.
    EXPECT_EQ(vt.rfind("\x1b]4;0;", 0), 0u);
    EXPECT_NE(vt.find("\x1b]4;255;"), std::string::npos);
    const std::string html =
        exportTerminal(t.terminal, ExportOptions{FormatKind::html, false, true, 0xFFF, {}});
    EXPECT_EQ(html.rfind("<style>:root{--vt-palette-0: #", 0), 0u);
    EXPECT_NE(html.find("--vt-palette-1: #cd0000;"), std::string::npos);
    // Plain output with every extra is the content alone.
    t.feed("hi");
    EXPECT_EQ(exportTerminal(t.terminal, ExportOptions{FormatKind::plain, false, true, 0xFFF, {}}),
              "hi");
}

TEST(TerminalFormatterTest, HostStringsInsideOscLoseControlBytes) {
    StreamTerminal t(20, 3);
    ASSERT_TRUE(t.terminal.setPwd("/a\x1b]0;x\x07/b\x7f"));
    // The control bytes ESC, BEL and DEL are dropped, while the printable ]0;x stays as part of
    // the path. An ESC or BEL left in would end the OSC string early.
    EXPECT_EQ(vtExtras(t, formatterExtraPwd), "\x1b]7;/a]0;x/b\x1b\\");
    ASSERT_TRUE(t.screen().startHyperlink("http://e/\x1b\\\x07x", std::string_view("i\x1b"
                                                                                   "d")));
    EXPECT_EQ(vtExtras(t, formatterExtraHyperlink), "\x1b]8;id=id;http://e/\\x\x1b\\");
    ASSERT_TRUE(t.terminal.print('q'));
    // No extras are asked for here, so the link comes from the printed cell: it is opened before q
    // and closed after it, with the same filtering.
    EXPECT_EQ(vtExtras(t, 0), "\x1b]8;id=id;http://e/\\x\x1b\\q\x1b]8;;\x1b\\");
}

TEST(TerminalFormatterTest, ScrollbackComesBeforeTheActiveArea) {
    StreamTerminal t(10, 3);
    t.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    EXPECT_EQ(exportTerminal(t.terminal), "one\ntwo\nthree\nfour\nfive");
    // VT with trim off owes the rows below the last content row.
    StreamTerminal u(10, 4);
    u.feed("a\r\n");
    // One text row and three blank rows make four, with three line breaks between them.
    EXPECT_EQ(exportTerminal(u.terminal, ExportOptions{FormatKind::vt, false, false, 0, {}}),
              "a\r\n\r\n\r\n");
}

TEST(TerminalFormatterTest, SelectionBoundsTheContent) {
    StreamTerminal t(10, 3);
    t.feed("abcdef\r\nghijkl\r\nmnopqr");
    PageNode* node = t.screen().pages().first();
    Selection selection;
    selection.start.value = Pin{node, 2, 4};  // given bottom-right first: ends are ordered
    selection.end.value = Pin{node, 0, 2};
    // Pins give row, then column, and both ends are included: the text runs from row 0 column 2 to
    // row 2 column 4, with the middle row whole.
    EXPECT_EQ(
        exportTerminal(t.terminal, ExportOptions{FormatKind::plain, false, true, 0, selection}),
        "cdef\nghijkl\nmnopq");
    // The same two pins now bound columns 2 to 4 on all three rows.
    selection.rectangle = true;
    EXPECT_EQ(
        exportTerminal(t.terminal, ExportOptions{FormatKind::plain, false, true, 0, selection}),
        "cde\nijk\nopq");
}

TEST(TerminalFormatterTest, CompressedScrollbackStaysCompressed) {
    StreamTerminal t(80, 24, heapAllocator(), pageAllocator(), 50'000'000);
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\r\n";
    t.feed(text);
    PageList& list = t.screen().pages();
    list.compressPages(CompressionMode::fullPass);
    size_t compressed = 0;
    for (PageNode* n = list.first(); n != nullptr; n = n->next) compressed += n->isCompressed();
    // With no compressed page the comparison of counts at the end would hold trivially, so the
    // test stops here.
    ASSERT_GT(compressed, 0u);
    const std::string out = exportTerminal(t.terminal);
    EXPECT_EQ(out.rfind("line 0\nline 1\n", 0), 0u);
    EXPECT_NE(out.find("line 4999"), std::string::npos);
    size_t after = 0;
    for (PageNode* n = list.first(); n != nullptr; n = n->next) after += n->isCompressed();
    // An equal count shows that reading the pages for the export did not leave any more of them
    // expanded.
    EXPECT_EQ(after, compressed);
}

}  // namespace
}  // namespace zaririrovi::testing
