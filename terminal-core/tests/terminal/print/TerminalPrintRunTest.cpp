/*
 * Checks that printing text in bulk, through printAsciiRun, printAsciiText and printRun, leaves a
 * terminal just as print does when it is given the same codepoints one at a time. The first tests
 * compare short runs with known results. The later ones keep two terminals of equal size, send the
 * same operations to both, one in bulk and one by single codepoints, and compare them with
 * sameState after a run or step. Because that comparison covers ids and reference counts, both
 * terminals must get their styles, links and modes in the same order. Random input comes from
 * seeded generators, so a failure can be repeated from its message.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/PrintTestSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

using testsupport::TestRandom;

// Adds the two tools of the comparison tests to the print fixture: the one-at-a-time printer that
// serves as reference, and the state comparison.
class TerminalPrintRunTest : public PrintTest {
  protected:
    // Stops at the first codepoint that fails and returns its status, so a caller sees the
    // original error.
    static Status printEach(Terminal& t, const std::vector<uint32_t>& cps) {
        for (uint32_t cp : cps) {
            if (Status printed = t.print(cp); !printed) {
                return printed;
            }
        }
        return Status::success();
    }

    // The first difference between the active screens of a and b (cells, grapheme data,
    // hyperlink entries, row flags, style and hyperlink reference counts, cursor, pending wrap,
    // previous character), or success.
    static ::testing::AssertionResult sameState(Terminal& a, Terminal& b) {
        Screen& sa = a.screen();
        Screen& sb = b.screen();
        const ScreenCursor& ca = sa.cursor();
        const ScreenCursor& cb = sb.cursor();
        std::ostringstream diff;
        if (ca.x != cb.x || ca.y != cb.y || ca.pendingWrap != cb.pendingWrap) {
            diff << "cursor " << ca.x << "," << ca.y << " wrap " << ca.pendingWrap << " vs " << cb.x
                 << "," << cb.y << " wrap " << cb.pendingWrap;
            return ::testing::AssertionFailure() << diff.str();
        }
        // Ids are compared as plain numbers. This works only because both terminals went through
        // the same operations in the same order and so were given the same ids.
        if (ca.styleId != cb.styleId || ca.hyperlinkId != cb.hyperlinkId) {
            return ::testing::AssertionFailure() << "cursor ids differ";
        }
        if (a.previousChar != b.previousChar) {
            return ::testing::AssertionFailure()
                   << "previous character " << std::hex << a.previousChar.value_or(0) << " vs "
                   << b.previousChar.value_or(0);
        }
        const PageNode* na = sa.pages().first();
        const PageNode* nb = sb.pages().first();
        // Goes on while either list has a page left, so a surplus page on one side is reported and
        // not passed over.
        for (int node = 0; na != nullptr || nb != nullptr; ++node, na = na->next, nb = nb->next) {
            if (na == nullptr || nb == nullptr) {
                return ::testing::AssertionFailure() << "page count differs at node " << node;
            }
            // access is not available on a const node. The cast is for reading only; nothing here
            // changes a page.
            Page& pa = const_cast<PageNode*>(na)->access();
            Page& pb = const_cast<PageNode*>(nb)->access();
            if (pa.rows != pb.rows || pa.cols != pb.cols) {
                return ::testing::AssertionFailure() << "page size differs at node " << node;
            }
            for (uint16_t y = 0; y < pa.rows; ++y) {
                const Row& ra = pa.row(y);
                const Row& rb = pb.row(y);
                // The mask keeps the other bits of the row word out of the comparison, so just the
                // flags have to agree.
                if ((ra.raw & Row::flagsMask) != (rb.raw & Row::flagsMask)) {
                    return ::testing::AssertionFailure()
                           << "row flags differ at node " << node << " row " << y << ": "
                           << std::hex << (ra.raw >> 32) << " vs " << (rb.raw >> 32);
                }
                for (uint16_t x = 0; x < pa.cols; ++x) {
                    const Cell& ka = pa.cells(ra)[x];
                    const Cell& kb = pb.cells(rb)[x];
                    // Grapheme data and links are stored outside the cell word. Equal words could
                    // still stand for different marks or links, so both are looked up in their own
                    // page.
                    const auto ga = pa.grapheme(ka);
                    const auto gb = pb.grapheme(kb);
                    if (ka.raw != kb.raw || pa.hyperlinkOf(ka) != pb.hyperlinkOf(kb) ||
                        !std::equal(ga.begin(), ga.end(), gb.begin(), gb.end())) {
                        return ::testing::AssertionFailure()
                               << "cell differs at node " << node << " row " << y << " column " << x
                               << ": " << std::hex << ka.raw << " vs " << kb.raw;
                    }
                }
            }
            // Runs up to the larger nextId, so a style that one page alone has handed out is
            // compared as well. Ids start at 1, as 0 is the default style. A count that differs
            // shows a reference leaked or released twice, even where the cells look alike.
            for (uint16_t id = 1; id < std::max(pa.styles.nextId, pb.styles.nextId); ++id) {
                if (pa.styles.refCount(pa.memory, id) != pb.styles.refCount(pb.memory, id)) {
                    return ::testing::AssertionFailure() << "style " << id << " count differs";
                }
            }
            // The same check for links, which have a reference-counted set of their own.
            const uint16_t links = std::max(pa.hyperlinkSet.nextId, pb.hyperlinkSet.nextId);
            for (uint16_t id = 1; id < links; ++id) {
                if (pa.hyperlinkSet.refCount(pa.memory, id) !=
                    pb.hyperlinkSet.refCount(pb.memory, id)) {
                    return ::testing::AssertionFailure() << "hyperlink " << id << " count differs";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// --- runs against known results

TEST_F(TerminalPrintRunTest, AsciiRunWrapsAtTheRightEdge) {
    Terminal& t = make(80, 3);
    // Two columns are left on row 0: a and b fill 78 and 79, and c and d continue on row 1, which
    // leaves the cursor at column 2.
    t.screen().cursorAbsolute(78, 0);
    const std::string run = "abcd";
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size()),
              Status::success());
    EXPECT_EQ(cellAt(t, 78, 0).codepoint(), U'a');
    EXPECT_EQ(cellAt(t, 79, 0).codepoint(), U'b');
    EXPECT_TRUE(rowAt(t, 0).soft_wrapped());
    EXPECT_TRUE(rowAt(t, 1).continues_previous());
    EXPECT_EQ(text(t, 1).substr(0, 3), "cd.");
    EXPECT_EQ(t.screen().cursor().x, 2);
    EXPECT_EQ(t.previousChar, std::optional<uint32_t>(U'd'));
    // Ending exactly at the edge leaves the wrap pending.
    const std::string edge(78, 'x');
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(edge.data()), edge.size()),
              Status::success());
    // The cursor stays on the last column. The move to the next row waits for another character.
    EXPECT_EQ(t.screen().cursor().x, 79);
    EXPECT_TRUE(t.screen().cursor().pendingWrap);
}

// Both bulk paths must apply the character set: q becomes 0x2500, while # has no translation in
// this set and passes through.
TEST_F(TerminalPrintRunTest, RunsTranslateThroughTheCharacterSetInGL) {
    for (bool ascii : {true, false}) {
        Terminal& t = make(10, 2);
        // Slot 0 is the one in GL here, so the run is read through this set.
        t.screen().charsets.slots[0] = Charset::decSpecial;
        const std::string run = "qqq#";
        const std::vector<uint32_t> cps = {'q', 'q', 'q', '#'};
        ASSERT_EQ(ascii ? t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size())
                        : t.printRun(cps.data(), cps.size()),
                  Status::success());
        for (uint16_t x = 0; x < 3; ++x) {
            EXPECT_EQ(cellAt(t, x, 0).codepoint(), 0x2500u) << ascii;
        }
        EXPECT_EQ(cellAt(t, 3, 0).codepoint(), U'#');
        EXPECT_EQ(t.previousChar, std::optional<uint32_t>(U'#'));
    }
}

// The wide character covers columns 3 and 4, and the run writes 0 to 5. Both halves are replaced,
// and no cell may keep a wide or spacer mark.
TEST_F(TerminalPrintRunTest, ARunOverAWideCharacterRepairsIt) {
    Terminal& t = make(10, 2);
    t.screen().cursorAbsolute(3, 0);
    ASSERT_EQ(t.print(0x4E2D), Status::success());
    t.screen().cursorAbsolute(0, 0);
    const std::string run = "abcdef";
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size()),
              Status::success());
    EXPECT_EQ(text(t, 0), "abcdef....");
    for (uint16_t x = 0; x < 10; ++x) {
        EXPECT_EQ(cellAt(t, x, 0).width_kind(), WidthKind::narrow) << x;
    }
}

// Insertion has to happen per byte: X at column 1 gives aXbcd, then Y at column 2 gives aXYbcd.
TEST_F(TerminalPrintRunTest, InsertModeShiftsTheRowForEveryByte) {
    Terminal& t = make(8, 2);
    ASSERT_EQ(printAll(t, U"abcd"), Status::success());
    // Turned on after abcd is printed, so that just the run inserts.
    t.modes.set(Mode::insert, true);
    t.screen().cursorAbsolute(1, 0);
    const std::string run = "XY";
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size()),
              Status::success());
    EXPECT_EQ(text(t, 0), "aXYbcd..");
}

// Overwriting a styled cell must give back its reference to the old style and take one to the new.
// The counts show both halves of that exchange.
TEST_F(TerminalPrintRunTest, ARunReleasesTheStyleOfTheCellsItReplaces) {
    Terminal& t = make(20, 2);
    Screen& s = t.screen();
    Style red;
    red.set_fg_color(StyleColor::palette(1));
    ASSERT_EQ(s.setCursorStyle(red), Status::success());
    ASSERT_EQ(printAll(t, U"0123456789"), Status::success());
    // Kept in a variable because the cursor's own id changes with the next style.
    const uint16_t redId = s.cursor().styleId;
    Page& page = s.cursor().pin->node->access();
    EXPECT_EQ(page.styles.refCount(page.memory, redId), 11u);  // ten cells and the cursor
    Style bold;
    bold.set(Style::bold, true);
    ASSERT_EQ(s.setCursorStyle(bold), Status::success());
    s.cursorAbsolute(2, 0);
    const std::string run = "abcd";
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size()),
              Status::success());
    // Of the 11 references the cursor gave up one when it became bold and the run took four cells,
    // which leaves 6. Bold has those four cells and the cursor, 5 in all.
    EXPECT_EQ(page.styles.refCount(page.memory, redId), 6u);
    EXPECT_EQ(page.styles.refCount(page.memory, s.cursor().styleId), 5u);
    EXPECT_EQ(cellAt(t, 5, 0).style_id(), s.cursor().styleId);
    EXPECT_EQ(cellAt(t, 6, 0).style_id(), redId);
}

// 45 full rows of 200 columns make 9000 linked cells, more than the page's link map holds at
// first. The bulk path has to grow the page in the middle of a run and still end up equal to
// single printing.
TEST_F(TerminalPrintRunTest, HyperlinkedRunsFillAndGrowTheMap) {
    Terminal& t = make(200, 50);
    Terminal& each = make(200, 50, true);
    for (Terminal* target : {&t, &each}) {
        ASSERT_EQ(target->screen().startHyperlink("https://example.com", std::nullopt),
                  Status::success());
    }
    // Read before the run, to prove afterwards that growth really took place.
    const uint32_t capacity = t.screen().cursor().pin->node->access().hyperlinkMap.capacity;
    const std::string run(200 * 45, 'h');
    ASSERT_EQ(t.printAsciiRun(reinterpret_cast<const uint8_t*>(run.data()), run.size()),
              Status::success());
    ASSERT_EQ(printEach(each, std::vector<uint32_t>(run.begin(), run.end())), Status::success());
    // The page is fetched again through the cursor's pin, since growing may have put another page
    // in place of the first.
    EXPECT_GT(t.screen().cursor().pin->node->access().hyperlinkMap.capacity, capacity);
    EXPECT_TRUE(sameState(t, each));
    EXPECT_TRUE(cellAt(t, 199, 44).has_hyperlink());
}

// --- runs that may be read past their end (the stream's short runs)

// A short run handed over with bytes after it that may be read: from every column of a row,
// at every length up to the short-run limit, with as many readable bytes as the run, a word or
// more, in every situation a fast path must leave to the general one. Two runs in a row, so
// that the second overwrites cells of a row the first has written. The bytes after the run are
// ones that must never be printed.
TEST_F(TerminalPrintRunTest, PaddedShortRunsLeaveWhatPrintingEachByteLeaves) {
    // Twenty columns leave room for eight cells from column 12 exactly, and one too few from
    // column 13.
    constexpr uint16_t cols = 20;
    // Each situation is set up on row 0; then the run starts at the column under test on that
    // row, or where the set-up left the cursor.
    using Setup = void (*)(Terminal&);
    // A named starting state. The set-up runs on both terminals, so it must depend on nothing but
    // the terminal it is given.
    struct Situation {
        const char* name;
        Setup setup;
        // Set where the position left by the set-up is the point of the case. Moving the cursor
        // would take the pending wrap away.
        bool keepsCursor = false;
    };
    static const std::array<Situation, 16> situations = {{
        {"blank row", [](Terminal&) {}},
        {"written row",
         [](Terminal& t) { ASSERT_EQ(printAll(t, U"abcdefghijklmnopqrs"), Status::success()); }},
        {"one written cell ahead",
         [](Terminal& t) {
             // A single written cell in a row that is otherwise blank: a run starting before
             // column 9 meets both kinds.
             t.screen().cursorAbsolute(9, 0);
             ASSERT_EQ(t.print(U'z'), Status::success());
         }},
        {"styled cursor",
         [](Terminal& t) {
             Style red;
             red.set_fg_color(StyleColor::palette(1));
             ASSERT_EQ(t.screen().setCursorStyle(red), Status::success());
         }},
        {"styled cells, default cursor",
         [](Terminal& t) {
             // The cells keep the bold style while the cursor returns to the default, so a run has
             // to release references without taking new ones.
             Style bold;
             bold.set(Style::bold, true);
             ASSERT_EQ(t.screen().setCursorStyle(bold), Status::success());
             ASSERT_EQ(printAll(t, U"0123456789012"), Status::success());
             ASSERT_EQ(t.screen().setCursorStyle(Style{}), Status::success());
         }},
        {"wide character ahead",
         [](Terminal& t) {
             t.screen().cursorAbsolute(6, 0);
             ASSERT_EQ(t.print(0x4E2D), Status::success());
         }},
        {"grapheme data ahead",
         [](Terminal& t) {
             // With clustering on, the accent joins the e in column 7, so that cell owns data
             // outside its word which overwriting must free.
             t.modes.set(Mode::graphemeClustering, true);
             t.screen().cursorAbsolute(7, 0);
             ASSERT_EQ(printAll(t, U"e\u0301"), Status::success());
         }},
        {"pending wrap",
         [](Terminal& t) {
             // Printing in the last column leaves the wrap pending, so the first byte of the run
             // has to go to row 1.
             t.screen().cursorAbsolute(cols - 1, 0);
             ASSERT_EQ(t.print(U'w'), Status::success());
         },
         true},
        {"insert mode",
         [](Terminal& t) {
             ASSERT_EQ(printAll(t, U"abcdefghij"), Status::success());
             t.modes.set(Mode::insert, true);
         }},
        {"autowrap off", [](Terminal& t) { t.modes.set(Mode::autowrap, false); }},
        {"translating set in GL",
         [](Terminal& t) { t.screen().charsets.slots[0] = Charset::decSpecial; }},
        {"single shift",
         [](Terminal& t) {
             // A single shift holds for one character. The first byte of the run is read through
             // slot 2, the others through slot 0.
             t.screen().charsets.slots[2] = Charset::decSpecial;
             t.screen().charsets.singleShift = 2;
         }},
        {"hyperlink",
         [](Terminal& t) {
             ASSERT_EQ(t.screen().startHyperlink("https://h/", std::nullopt), Status::success());
         }},
        {"left and right margins",
         [](Terminal& t) {
             // The columns under test lie left of these margins, between them and right of them.
             t.region.left = 2;
             t.region.right = 9;
         }},
        {"right margin left of the cursor", [](Terminal& t) { t.region.right = 4; }},
        {"status line", [](Terminal& t) { t.activeStatusDisplay = 1; }},
    }};
    // Starts at both ends of the row, around the prepared cells at 6 to 9, and around column 12,
    // from which eight cells just fit.
    constexpr std::array<uint16_t, 9> columns = {0, 1, 3, 9, 11, 12, 13, 17, 19};
    // Fill for the bytes after the run: controls, bytes outside ASCII, and one printable letter,
    // which would show up as a character if the run were read too far.
    constexpr std::array<uint8_t, 8> never = {0x00, 0x1B, 0x0D, 0x05, 0x7F, 0x80, 0xFF, 'Q'};
    TestRandom rng(28);
    for (const Situation& situation : situations) {
        for (const uint16_t column : columns) {
            // The column is not used in such a case, so one pass is enough.
            if (situation.keepsCursor && column != columns[0]) {
                continue;
            }
            // The paddings are none, one byte, as many as bring the run to eight, and sixteen. A
            // run of 3 gets 5 in the third form, one of 8 or more gets none.
            for (size_t length = 1; length <= 16; ++length) {
                for (const size_t padding : {size_t{0}, size_t{1}, 8 - std::min<size_t>(length, 8),
                                             size_t{16}}) {
                    Terminal& fast = make(cols, 3);
                    Terminal& each = make(cols, 3, true);
                    situation.setup(fast);
                    situation.setup(each);
                    if (!situation.keepsCursor) {
                        fast.screen().cursorAbsolute(column, 0);
                        each.screen().cursorAbsolute(column, 0);
                    }
                    // The second run starts where the first left the cursor, possibly on the next
                    // row.
                    for (int run = 0; run < 2; ++run) {
                        std::vector<uint8_t> bytes(length + padding);
                        for (size_t i = 0; i < bytes.size(); ++i) {
                            // Gives 0x20 to 0x7E inside the run and a fill byte after it.
                            bytes[i] = i < length ? static_cast<uint8_t>(0x20 + rng.below(0x5F))
                                                  : rng.pick(never);
                        }
                        if (rng.chance(10)) {
                            // Replaces a byte within the run, so its length stays as it was and
                            // the bulk path has to deal with a byte that is not plain text.
                            bytes[rng.below(length)] = 0x05;  // a control inside the run
                        }
                        // The third argument is the number of bytes that may be read; the second
                        // is still the number to print.
                        ASSERT_EQ(fast.printAsciiRun(bytes.data(), length, bytes.size()),
                                  Status::success());
                        // Takes the first length bytes alone, so the reference never sees the
                        // fill.
                        ASSERT_EQ(printEach(each, {bytes.begin(), bytes.begin() + length}),
                                  Status::success());
                        ASSERT_TRUE(sameState(fast, each))
                            << situation.name << ", column " << column << ", length " << length
                            << ", padding " << padding << ", run " << run;
                    }
                    expectPagesIntact(fast);
                }
            }
        }
    }
}

// --- randomized equivalence with printing one codepoint at a time

// Codepoints of the random runs, by kind.
constexpr std::array<uint32_t, 40> nonAscii = {
    0xE9,    0xA0,    0xFF,    0x0301,  0x0302,  0x0308, 0x4E2D, 0x6587,  0xAC00, 0x1100,
    0x1161,  0x11A8,  0x1F600, 0x1F468, 0x1F469, 0x200D, 0xFE0F, 0xFE0E,  0x2764, 0x231A,
    0x1F44D, 0x1F3FD, 0x1F1E9, 0x1F1EA, 0x0915,  0x094D, 0x0937, 0x0903,  0x200C, 0x10EEEE,
    0x3000,  0xFF21,  0x00AD,  0x20AC,  0x2500,  0x0E33, 0x05,   0x1F525, 0x261D, 0x1F3FB,
};

// Draws ASCII or a table entry for each position on its own. With 100 percent the text is pure
// 0x20 to 0x7E; with less, long texts nearly always mix both, so a bulk path has to change over
// within a run.
std::vector<uint32_t> randomText(TestRandom& rng, size_t length, unsigned asciiPercent) {
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < length; ++i) {
        if (rng.chance(asciiPercent)) {
            cps.push_back(static_cast<uint32_t>(0x20 + rng.below(0x5F)));
        } else {
            cps.push_back(rng.pick(nonAscii));
        }
    }
    return cps;
}

// Draws from 13 styles: the default, bold, eight palette backgrounds and three RGB foregrounds.
// With so few the same style soon returns, and its id is shared and counted again.
Style randomStyle(TestRandom& rng) {
    Style style;
    switch (rng.below(4)) {
        case 0:
            break;
        case 1:
            style.set(Style::bold, true);
            break;
        case 2:
            style.set_bg_color(StyleColor::palette(static_cast<uint8_t>(rng.below(8))));
            break;
        default:
            style.set_fg_color(StyleColor::rgb(1, 2, static_cast<uint8_t>(rng.below(3))));
            break;
    }
    return style;
}

// Seeds past 400 print their ASCII runs as text whose end the terminal finds (printAsciiText),
// followed by a byte that ends it or by nothing.
TEST_F(TerminalPrintRunTest, RunsLeaveExactlyWhatPrintingEachCodepointLeaves) {
    // In one column a wide character can never fit, and in two it fills the row. Small sizes also
    // make wrapping and scrolling frequent.
    constexpr std::array<uint16_t, 9> widths = {1, 2, 3, 4, 5, 7, 10, 16, 33};
    constexpr std::array<uint16_t, 4> heights = {1, 2, 3, 6};
    // Bytes that may follow the text; -1 stands for no byte, so the text ends with the buffer.
    constexpr std::array<int, 6> textEnds = {-1, 0x0D, 0x1B, 0x7F, 0x80, 0xE4};
    for (uint64_t seed = 1; seed <= 600; ++seed) {
        TestRandom rng(seed);
        const uint16_t cols = rng.pick(widths);
        const uint16_t rows = rng.pick(heights);
        Terminal& bulk = make(cols, rows);
        Terminal& each = make(cols, rows, true);
        const unsigned asciiPercent =
            static_cast<unsigned>(rng.pick(std::array<int, 4>{100, 90, 60, 20}));
        // Applies one change to both terminals. Random values are drawn before the call and
        // captured, since a draw inside op would give each terminal a different one.
        auto both = [&](auto&& op) {
            op(bulk);
            op(each);
        };
        // Even seeds start with clustering on and odd ones with it off; later steps may change it.
        both([&](Terminal& t) { t.modes.set(Mode::graphemeClustering, seed % 2 == 0); });
        for (int step = 0; step < 60; ++step) {
            // Of 100 values 65 print, 12 move the cursor, 6 set a style, 5 a link, and margins,
            // modes and character sets get 4 each.
            const size_t kind = rng.below(100);
            std::string what;
            if (kind < 65) {
                std::vector<uint32_t> cps =
                    randomText(rng, 1 + rng.below(3 * cols + 4), asciiPercent);
                // Checked on the actual text, as a mixed draw can also turn out pure ASCII.
                // Without this check, larger codepoints would be cut to a byte below.
                const bool asciiOnly = std::all_of(
                    cps.begin(), cps.end(), [](uint32_t c) { return c >= 0x20 && c < 0x80; });
                // The remaining 30 percent of ASCII texts go through printRun, so that path meets
                // pure ASCII too.
                if (asciiOnly && rng.chance(70)) {
                    std::vector<uint8_t> bytes(cps.begin(), cps.end());
                    if (seed > 400) {
                        const int end = textEnds[static_cast<size_t>(step) % textEnds.size()];
                        if (end >= 0) bytes.push_back(static_cast<uint8_t>(end));
                        what = "ascii text";
                        size_t printed = 0;
                        ASSERT_EQ(bulk.printAsciiText(bytes.data(), bytes.size(), printed),
                                  Status::success());
                        // The count has to stop before the ending byte, which is neither printed
                        // nor counted.
                        ASSERT_EQ(printed, cps.size());
                    } else {
                        what = "ascii run";
                        ASSERT_EQ(bulk.printAsciiRun(bytes.data(), bytes.size()),
                                  Status::success());
                    }
                } else {
                    what = "run";
                    ASSERT_EQ(bulk.printRun(cps.data(), cps.size()), Status::success());
                }
                ASSERT_EQ(printEach(each, cps), Status::success());
            } else if (kind < 77) {
                const auto x = static_cast<uint16_t>(rng.below(cols));
                const auto y = static_cast<uint16_t>(rng.below(rows));
                what = "cursor move";
                both([&](Terminal& t) { t.screen().cursorAbsolute(x, y); });
            } else if (kind < 83) {
                // Drawn once, so both terminals get the same style.
                const Style style = randomStyle(rng);
                what = "style";
                both([&](Terminal& t) {
                    ASSERT_EQ(t.screen().setCursorStyle(style), Status::success());
                });
            } else if (kind < 88) {
                const bool start = rng.chance(70);
                // Three addresses only, so links come back and their entries are shared.
                const std::string uri = "https://h/" + std::to_string(rng.below(3));
                what = "hyperlink";
                both([&](Terminal& t) {
                    if (start) {
                        ASSERT_EQ(t.screen().startHyperlink(uri, std::nullopt), Status::success());
                    } else {
                        t.screen().endHyperlink();
                    }
                });
            } else if (kind < 92) {
                const auto left = static_cast<uint16_t>(rng.below(cols));
                // Right is never below left: in 10 columns with left at 7 it falls between 7 and
                // 9.
                const auto right = static_cast<uint16_t>(left + rng.below(cols - left));
                const bool full = rng.chance(40);
                what = "margins";
                both([&](Terminal& t) {
                    t.region.left = full ? 0 : left;
                    t.region.right = full ? static_cast<uint16_t>(cols - 1) : right;
                });
            } else if (kind < 96) {
                const Mode mode = rng.pick(
                    std::array<Mode, 3>{Mode::autowrap, Mode::insert, Mode::graphemeClustering});
                // Insert mode is turned on less often than the other two, 30 percent against 60.
                const bool on = rng.chance(mode == Mode::insert ? 30 : 60);
                what = "mode";
                both([&](Terminal& t) { t.modes.set(mode, on); });
            } else {
                const auto set = static_cast<Charset>(rng.below(4));
                const bool shift = rng.chance(30);
                what = "charset";
                both([&](Terminal& t) {
                    // A shifted set goes into slot 2 and affects the next character; otherwise
                    // slot 0 changes for all that follows.
                    t.screen().charsets.slots[shift ? 2 : 0] = set;
                    if (shift) {
                        t.screen().charsets.singleShift = 2;
                    }
                });
            }
            // Compared after each step, so the message names the operation that caused the first
            // difference.
            ASSERT_TRUE(sameState(bulk, each)) << "seed " << seed << " step " << step << " after "
                                               << what << " (" << cols << "x" << rows << ")";
        }
        expectPagesIntact(bulk);
    }
}

TEST_F(TerminalPrintRunTest, MarksInARunFillGraphemeStorageAsPrintingDoes) {
    // Without clustering a run appends its marks to the character before them in bulk; once the
    // page's grapheme storage is full the page must grow exactly as printing one at a time does.
    for (const bool wide : {false, true}) {
        Terminal& bulk = make(80, 24);
        Terminal& each = make(80, 24, true);
        // One row per run; a pictographic character keeps a selector, the others drop it.
        std::vector<uint32_t> line;
        // 40 wide or 80 narrow characters both take 80 columns, so a line fills one row exactly.
        for (int i = 0; i < (wide ? 40 : 80); ++i) {
            const bool pictographic = i % 7 == 0;
            const uint32_t base = wide ? (pictographic ? 0x1F600 : 0x4E2D)
                                       : (pictographic ? 0x2764 : 'e');
            line.push_back(base);
            line.push_back(0x0301);
            if (i % 3 == 0) {
                line.push_back(0x0308);  // a second mark on the same character
            }
            // The third kind of mark: a selector on every fifth character and a joiner on the
            // others.
            line.push_back(i % 5 == 0 ? 0xFE0F : 0x200D);
        }
        // 23 lines fit on the 24 rows, so nothing scrolls and the marks of all lines stay in
        // storage together.
        for (int row = 0; row < 23; ++row) {
            ASSERT_EQ(bulk.printRun(line.data(), line.size()), Status::success());
            ASSERT_EQ(printEach(each, line), Status::success());
            ASSERT_TRUE(sameState(bulk, each)) << "wide " << wide << " row " << row;
        }
        EXPECT_GT(bulk.screen().cursor().pin->node->access().graphemeAlloc.chunkCount(), 512u)
            << "the storage of a standard page must have run out";
        // The last line begins at column 0 of row 22 with i = 0, which is a multiple of 7, 3 and
        // 5. It is therefore pictographic, has the second mark and keeps its selector.
        EXPECT_EQ(graphemeAt(bulk, 0, 22), (std::vector<uint32_t>{0x0301, 0x0308, 0xFE0F}));
    }
}

TEST_F(TerminalPrintRunTest, ArbitraryThirtyTwoBitValuesPrintSafely) {
    // Whatever a caller hands in (controls, surrogates, values beyond Unicode, high bits set)
    // is printed without harm, and the same way by both paths.
    constexpr std::array<uint32_t, 10> edges = {
        0, 0x0F, 0x7F, 0xD800, 0xDFFF, 0x10FFFF, 0x110000, 0x1FFFFF, 0xFFFFFFFF, 0x8000FE0F};
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        TestRandom rng(seed * 7919);
        // One to six columns and two rows, so a run of up to 12 values often wraps and scrolls.
        const auto cols = static_cast<uint16_t>(1 + rng.below(6));
        Terminal& bulk = make(cols, 2);
        Terminal& each = make(cols, 2, true);
        const bool clustering = rng.chance(50);
        bulk.modes.set(Mode::graphemeClustering, clustering);
        each.modes.set(Mode::graphemeClustering, clustering);
        for (int step = 0; step < 20; ++step) {
            std::vector<uint32_t> cps(1 + rng.below(12));
            for (uint32_t& cp : cps) {
                const size_t kind = rng.below(4);
                // Four sources with equal chances: the edge values, any 32-bit number, any number
                // below 0x110000 with surrogates among them, and the table of marks and wide
                // characters.
                cp = kind == 0   ? rng.pick(edges)
                     : kind == 1 ? static_cast<uint32_t>(rng.next())
                     : kind == 2 ? static_cast<uint32_t>(rng.below(0x110000))
                                 : rng.pick(nonAscii);
            }
            // Success is expected even for values that are no codepoints; they are not an error to
            // the caller.
            ASSERT_EQ(bulk.printRun(cps.data(), cps.size()), Status::success());
            ASSERT_EQ(printEach(each, cps), Status::success());
            ASSERT_TRUE(sameState(bulk, each)) << "seed " << seed << " step " << step;
        }
        // Equal states could still be damaged in the same way, so the pages themselves are checked
        // as well.
        expectPagesIntact(bulk);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
