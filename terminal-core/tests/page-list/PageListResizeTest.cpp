/*
 * Resizes page lists with and without re-wrapping and checks the rows, pins, styles and memory
 * that result. Tests write rows straight into pages, keep tracked pins on chosen cells, call
 * resize() and compare the rows as short strings or as numbers read back from them. Tracked pins
 * follow their content through a resize, while a plain pin or page reference from before it must
 * be fetched again. expectConsistent() is the common check of the list's structure. The later
 * tests fill the scrollback up to a byte limit and make allocations fail one after another, to
 * cover pruning and failed resizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

constexpr uint32_t wideChar = 0x4E2D;

class PageListResizeTest : public PageListTest {
protected:
    // A point outside the list is recorded as a failure and gives an empty pin. The pin returned
    // is not tracked, so it has to be looked up again after a resize.
    Pin at(PointTag tag, uint16_t x, uint32_t y) {
        std::optional<Pin> p = list->pin(Point{tag, x, y});
        EXPECT_TRUE(p.has_value());
        return p.value_or(Pin{});
    }

    // Writes text into an active row ('W' stands for a wide character and its tail).
    void write(uint32_t row, const std::string& text, bool wrapped = false,
               bool continuation = false) {
        // Cells are set one by one with no wrapping, so the text must fit the row's width, with
        // each 'W' counted as two columns: "abcW" needs five.
        Pin p = at(PointTag::active, 0, row);
        Page& page = p.node->access();
        uint16_t x = 0;
        for (char c : text) {
            if (c == 'W') {
                Cell head = Cell::text(wideChar);
                head.set_width_kind(WidthKind::wide);
                page.cell(x++, p.y) = head;
                Cell tail;
                tail.set_width_kind(WidthKind::spacerTail);
                page.cell(x++, p.y) = tail;
            } else {
                putText(page, x++, p.y, static_cast<uint32_t>(c));
            }
        }
        // The wide cells above are assigned directly, so the known-blank flag has to be cleared by
        // hand. With an empty text the row is blank in its cells but not marked so.
        page.row(p.y).set_known_blank(false);
        page.row(p.y).set_soft_wrapped(wrapped);
        page.row(p.y).set_continues_previous(continuation);
    }

    // Trailing blanks are cut, and a spacer tail adds nothing, so a string position equals a
    // column only in rows without wide characters. A wide character moved down from the edge
    // leaves a '>' in the last column: "abc>" is a full row of four.
    static std::string text(const Pin& p) {
        Page& page = p.node->access();
        std::string out;
        for (uint16_t x = 0; x < page.cols; ++x) {
            const Cell cell = page.cell(x, p.y);
            switch (cell.width_kind()) {
                case WidthKind::wide: out += 'W'; break;
                case WidthKind::spacerTail: break;
                case WidthKind::spacerHead: out += '>'; break;
                default: out += cell.codepoint() == 0 ? ' ' : static_cast<char>(cell.codepoint());
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    // Every row of the list, top to bottom, with '+' after a soft-wrapped row's text.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (PageNode* node = list->first(); node != nullptr; node = node->next) {
            for (uint16_t y = 0; y < node->rows(); ++y) {
                const Row row = node->access().row(y);
                // The mark goes on after the blanks are cut, so a wrapped row "cc" reads "cc+" and
                // a blank wrapped row reads "+". The index in the result is the row's y under
                // PointTag::screen.
                out.push_back(text(Pin{node, y, 0, false}) + (row.soft_wrapped() ? "+" : ""));
            }
        }
        return out;
    }

    std::vector<std::string> activeLines() {
        std::vector<std::string> all = lines();
        return {all.end() - list->rows(), all.end()};
    }

    void expectConsistent() {
        EXPECT_TRUE(list->verifyStructure());
        EXPECT_GE(list->totalRows(), list->rows());
        for (PageNode* node = list->first(); node != nullptr; node = node->next) {
            EXPECT_EQ(node->cols(), list->cols());
            EXPECT_EQ(node->access().verifyIntegrity(), Status::success());
        }
    }

    Status resize(std::optional<uint16_t> cols, std::optional<uint16_t> rows, bool reflow,
                  std::optional<PageListResizeCursor> cursor = std::nullopt,
                  bool anchorCursor = true) {
        PageListResizeRequest request;
        request.cols = cols;
        request.rows = rows;
        request.reflow = reflow;
        request.cursor = cursor;
        request.anchorCursor = anchorCursor;
        return list->resize(request);
    }

    // Grows an 80 x 24 list with the given byte limit until its scrollback is full (pages have
    // been dropped for room), writing each row's number into it. Returns the last number.
    uint64_t fillNumbered(uint64_t maxBytes) {
        make(80, 24);
        list->setScrollbackLimits(maxBytes, PageList::noLimit);
        uint64_t number = 0;
        auto mark = [&] {
            // Called right after grow(), so the last row of the last node is the new one. The
            // digits go in from column 0, one a cell.
            PageNode* node = list->last();
            const std::string digits = std::to_string(number++);
            for (size_t i = 0; i < digits.size(); ++i) {
                putText(node->access(), static_cast<uint16_t>(i), node->rows() - 1,
                        static_cast<uint32_t>(digits[i]));
            }
        };
        // The first 24 rows get a single digit. Numbering then begins at 24, so each numbered row
        // has at least two digits and rowNumbers() can tell the two kinds apart.
        for (uint16_t y = 0; y < 24; ++y) {
            Pin p = at(PointTag::active, 0, y);
            putText(p.node->access(), 0, p.y, static_cast<uint32_t>('0' + y % 10));
        }
        number = 24;
        uint64_t dropped = 0;
        for (uint64_t before = list->totalRows(); dropped < 3 * 215;) {
            Result<PageNode*> grown = list->grow();
            EXPECT_TRUE(grown.ok());
            mark();
            // Growing adds one row, so a total that has not risen means rows were dropped. If 1000
            // rows become 786, the sum is 1000 + 1 - 786 = 215 rows dropped. The loop ends once 3
            // * 215 = 645 rows have gone this way.
            if (list->totalRows() <= before) {
                dropped += before + 1 - list->totalRows();
            }
            before = list->totalRows();
        }
        return number - 1;
    }

    // The numbers the rows hold, top to bottom (the active rows written at fill time hold
    // a single digit and are left out).
    std::vector<uint64_t> rowNumbers() {
        std::vector<uint64_t> out;
        for (PageNode* node = list->first(); node != nullptr; node = node->next) {
            const Page& page = node->access();
            for (uint16_t y = 0; y < node->rows(); ++y) {
                uint64_t n = 0;
                uint16_t x = 0;
                for (; x < 20 && x < page.cols; ++x) {
                    const uint32_t c = page.cell(x, y).codepoint();
                    if (c < '0' || c > '9') break;
                    n = n * 10 + (c - '0');
                }
                // x is the count of digits read: 0 for a blank row and 1 for a row from the start
                // of the fill, both left out.
                if (x > 1) out.push_back(n);
            }
        }
        return out;
    }
};

TEST_F(PageListResizeTest, SameSizeStillAdvancesTheChangeCounter) {
    make(80, 24);
    const uint64_t before = list->changeCounter();
    ASSERT_EQ(resize(80, 24, true), Status::success());
    EXPECT_EQ(list->changeCounter(), before + 1);
    expectConsistent();
}

TEST_F(PageListResizeTest, ReflowWrapsAndJoinsALongLine) {
    struct Case {
        uint16_t cols;
        std::vector<std::string> rows;
    };
    const std::string line(100, 'x');
    // The 100 characters fill 80 + 20 columns or 50 + 50. In the second case they end exactly at
    // the edge, and the last row must carry no wrap mark.
    for (const Case& c : {Case{80, {std::string(80, 'x') + "+", std::string(20, 'x')}},
                          Case{50, {std::string(50, 'x') + "+", std::string(50, 'x')}}}) {
        SCOPED_TRACE(c.cols);
        make(120, 3);
        write(0, line);
        ASSERT_EQ(resize(c.cols, std::nullopt, true), Status::success());
        EXPECT_EQ(lines()[0], c.rows[0]);
        EXPECT_EQ(lines()[1], c.rows[1]);
        EXPECT_TRUE(at(PointTag::screen, 0, 1).node->access().row(at(PointTag::screen, 0, 1).y)
                        .continues_previous());
        ASSERT_EQ(resize(120, std::nullopt, true), Status::success());
        EXPECT_EQ(lines()[0], line);
        EXPECT_EQ(lines()[1], "");
        const Pin first = at(PointTag::screen, 0, 0);
        EXPECT_FALSE(first.node->access().row(first.y).soft_wrapped());
        expectConsistent();
    }
}

TEST_F(PageListResizeTest, TrailingBlanksPromptRowsAndBlankContinuations) {
    make(4, 6);
    write(0, "ab");
    // a blank row that only carries a prompt mark
    Pin prompt = at(PointTag::active, 0, 1);
    prompt.node->access().row(prompt.y).set_prompt_kind(PromptKind::prompt);
    // From 4 to 2 columns, "ab" still takes one row because its trailing blanks are not wrapped,
    // the row with the prompt mark keeps its place though it has no text, and "cccc" splits in
    // two. With the blank continuation gone, "d" and one blank row fill up the six active rows.
    write(2, "cccc", true);
    write(3, "", false, true);  // blank end of the wrapped line: adds no line
    write(4, "d");
    ASSERT_EQ(resize(2, std::nullopt, true), Status::success());
    const std::vector<std::string> expected{"ab", "", "cc+", "cc", "d", ""};
    EXPECT_EQ(activeLines(), expected);
    const Pin promptNow = at(PointTag::active, 0, 1);
    EXPECT_EQ(promptNow.node->access().row(promptNow.y).prompt_kind(), PromptKind::prompt);
    expectConsistent();
}

TEST_F(PageListResizeTest, PinsFollowTheirCellsAndBlankTailsAreClamped) {
    make(10, 4);
    write(0, "abcdefgh");
    write(1, "xy");
    // At 4 columns the line becomes "abcd" and "efgh", so the pin on 'g' goes from column 6 of row
    // 0 to column 2 of row 1. The other pin stands on column 9, in the blanks behind "xy", where
    // there is no character to follow.
    Result<Pin*> onG = list->trackPin(at(PointTag::active, 6, 0));
    Result<Pin*> inTail = list->trackPin(at(PointTag::active, 9, 1));
    ASSERT_TRUE(onG.ok() && inTail.ok());
    ASSERT_EQ(resize(4, std::nullopt, true), Status::success());
    EXPECT_EQ(text(**onG).substr((*onG)->x, 1), "g");
    const std::optional<Point> tail = list->pointFromPin(PointTag::screen, **inTail);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->y, 2u);  // the row of "xy"
    EXPECT_EQ(tail->x, 3u);  // clamped to the last column
    expectConsistent();
}

TEST_F(PageListResizeTest, CursorOnABlankRowStaysOnItsRow) {
    make(10, 5);
    write(0, "hello");
    Result<Pin*> cursor = list->trackPin(at(PointTag::active, 2, 2));
    ASSERT_TRUE(cursor.ok());
    // Old rows are "hello", a blank, the cursor's blank and two more blanks. The new ones are
    // "hell", "o", a blank, the cursor's row at 3 and one blank: the row the text gained is made
    // up by dropping a blank row below the cursor, so the total stays at 5.
    ASSERT_EQ(resize(4, std::nullopt, true, PageListResizeCursor{*cursor, 2, 2}),
              Status::success());
    // "hello" took two rows; the cursor's blank row follows one blank row later.
    const std::optional<Point> p = list->pointFromPin(PointTag::screen, **cursor);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->y, 3u);
    EXPECT_EQ(p->x, 2u);
    EXPECT_EQ(list->totalRows(), 5u);
    expectConsistent();
}

TEST_F(PageListResizeTest, WideCharacterAtTheEdgeMovesDownBehindASpacerHead) {
    make(10, 3);
    write(0, "abcW");
    Result<Pin*> onWide = list->trackPin(at(PointTag::active, 3, 0));
    ASSERT_TRUE(onWide.ok());
    // The wide character covers columns 3 and 4 and would be cut at a width of 4, so both halves
    // go to the next row and a spacer head fills column 3.
    ASSERT_EQ(resize(4, std::nullopt, true), Status::success());
    EXPECT_EQ(lines()[0], "abc>+");
    EXPECT_EQ(lines()[1], "W");
    // The pin keeps its place at column 3 of row 0, now on the spacer head, and does not go down
    // with the character.
    EXPECT_EQ((*onWide)->x, 3);
    EXPECT_EQ(list->pointFromPin(PointTag::screen, **onWide)->y, 0u);
    expectConsistent();
}

TEST_F(PageListResizeTest, OneColumnGridEmptiesWideCharacters) {
    make(4, 3);
    write(0, "aW");
    // A wide character can never fit one column. It is replaced by a blank cell that still takes
    // up its row, which is why the first row stays marked as wrapped.
    ASSERT_EQ(resize(1, std::nullopt, true), Status::success());
    EXPECT_EQ(lines()[0], "a+");
    EXPECT_EQ(lines()[1], "");
    EXPECT_EQ(at(PointTag::screen, 0, 1).node->access().cell(0, at(PointTag::screen, 0, 1).y),
              Cell{});
    expectConsistent();
}

TEST_F(PageListResizeTest, WideningWithTopAnchorKeepsTheTopRow) {
    make(4, 4);
    write(0, "aaaa", true);
    write(1, "bb", false, true);
    write(2, "c");
    write(3, "d");
    // Joining the first two rows frees one; with anchorCursor off the top row stays in place and
    // the freed row appears as a blank at the bottom.
    ASSERT_EQ(resize(8, std::nullopt, true, std::nullopt, false), Status::success());
    const std::vector<std::string> expected{"aaaabb", "c", "d", ""};
    EXPECT_EQ(activeLines(), expected);
    expectConsistent();
}

TEST_F(PageListResizeTest, StylesSurviveAReflowAcrossPages) {
    make(10, 3);
    Pin p = at(PointTag::active, 0, 0);
    Page& page = p.node->access();
    // Column x gets colour x + 1, so 'j' at column 9 has colour 10. At 3 columns the ten cells
    // fill rows 0 to 2 and leave 'j' alone in row 3.
    for (uint16_t x = 0; x < 10; ++x) putStyled(page, x, p.y, 'a' + x, colour(x + 1));
    ASSERT_EQ(resize(3, std::nullopt, true), Status::success());
    Pin moved = at(PointTag::screen, 1, 3);  // 'k' would be out of range; 'j' is at (0, 3)
    moved = at(PointTag::screen, 0, 3);
    Page& now = moved.node->access();
    EXPECT_EQ(now.cell(0, moved.y).codepoint(), static_cast<uint32_t>('j'));
    // The style is looked up through the page that holds the cell now, since a style id is
    // resolved by its page. Comparing ids from before and after would prove nothing.
    EXPECT_EQ(now.style(now.cell(0, moved.y).style_id()), colour(10));
    expectConsistent();
}

// Lines mixing plain runs, styled cells and wide characters keep every character, its style
// and its order through reflows to several widths.
TEST_F(PageListResizeTest, MixedLinesKeepTheirCellsThroughReflows) {
    struct Glyph {
        uint32_t codepoint;
        uint32_t style;  // 0: none
        bool wide;
        bool operator==(const Glyph&) const = default;
    };
    // Each logical line as the glyphs it holds, blank cells and spacers left out.
    auto logicalLines = [&]() {
        // A soft-wrapped row carries on in the same entry and any other row ends it, so the result
        // does not depend on the width. Styles are kept as palette indexes instead of ids, which
        // may change with the page. Empty lines at the end are cut because a resize may change how
        // many blank rows follow.
        std::vector<std::vector<Glyph>> out(1);
        for (PageNode* node = list->first(); node != nullptr; node = node->next) {
            Page& page = node->access();
            for (uint16_t y = 0; y < page.rows; ++y) {
                for (uint16_t x = 0; x < page.cols; ++x) {
                    const Cell cell = page.cell(x, y);
                    if (cell.codepoint() == 0) continue;
                    const uint16_t id = cell.style_id();
                    out.back().push_back({cell.codepoint(),
                                          id == 0 ? 0u : page.style(id).fg_color().palette_index(),
                                          cell.width_kind() == WidthKind::wide});
                }
                if (!page.row(y).soft_wrapped()) out.emplace_back();
            }
        }
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    };
    testsupport::TestRandom random(7);
    make(40, 6);
    addPages(*list, 1);
    uint16_t x = 0;
    for (PageNode* node = list->first(); node != nullptr; node = node->next) {
        Page& page = node->access();
        for (uint16_t y = 0; y < page.rows; ++y, x = 0) {
            const uint16_t length = static_cast<uint16_t>(random.below(41));
            while (x < length) {
                const uint32_t c = 'a' + static_cast<uint32_t>(random.below(26));
                // The second condition keeps the tail inside the row: a wide character may start
                // at column 38 of 40, but not at 39.
                if (random.chance(10) && x + 1 < page.cols) {
                    Cell head = Cell::text(wideChar);
                    head.set_width_kind(WidthKind::wide);
                    page.cell(x, y) = head;
                    Cell tail;
                    tail.set_width_kind(WidthKind::spacerTail);
                    page.cell(x + 1, y) = tail;
                    page.row(y).set_known_blank(false);
                    x += 2;
                } else if (random.chance(15)) {
                    putStyled(page, x++, y, c, colour(1 + static_cast<uint32_t>(random.below(5))));
                } else {
                    putText(page, x++, y, c);
                }
            }
            // Full rows go on into the next one.
            page.row(y).set_soft_wrapped(length == page.cols && random.chance(70));
        }
    }
    const auto before = logicalLines();
    // Each width starts from the result of the one before, yet all are compared with the first
    // state, so a loss at any step shows. At 3 columns wide characters often meet the edge; the
    // last width is the one the list began with.
    for (uint16_t cols : {17, 93, 3, 40}) {
        SCOPED_TRACE(cols);
        ASSERT_EQ(resize(cols, std::nullopt, true), Status::success());
        EXPECT_EQ(logicalLines(), before);
        expectConsistent();
    }
}

TEST_F(PageListResizeTest, ScrollbackPinsStayOnTheirContent) {
    make(80, 24);
    addPages(*list, 2);
    // Tag every row's first cells with its row number.
    std::vector<Pin*> pins;
    for (uint32_t y = 0; y < list->totalRows(); y += 97) {
        Pin p = at(PointTag::screen, 0, y);
        putText(p.node->access(), 0, p.y, 'A' + (y % 26));
        putText(p.node->access(), 79, p.y, 'z');
        // The pin sits on the 'z' in the last column. At 40 columns that cell is column 39 of the
        // line's second row, and at 120 and 80 it is back at column 79; the blanks between the two
        // characters have to be kept for this.
        Result<Pin*> tracked = list->trackPin(Pin{p.node, p.y, 79, false});
        ASSERT_TRUE(tracked.ok());
        pins.push_back(*tracked);
    }
    for (uint16_t cols : {40, 120, 80}) {
        ASSERT_EQ(resize(cols, std::nullopt, true), Status::success());
        for (Pin* pin : pins) {
            EXPECT_EQ(pin->node->access().cell(pin->x, pin->y).codepoint(),
                      static_cast<uint32_t>('z'));
        }
        expectConsistent();
    }
}

TEST_F(PageListResizeTest, NarrowingWithoutReflowCutsAndWideningAddsBlanks) {
    make(80, 3);
    // 39 + 2 + 39 columns fill the row, with the wide character on columns 39 and 40. Cutting at
    // 40 would leave its head without a tail, so column 39 becomes blank and only the 'a's remain.
    // The pin at column 70 is pulled in to 39. Widening again brings none of the lost cells back.
    write(0, std::string(39, 'a') + "W" + std::string(39, 'b'));
    Result<Pin*> far = list->trackPin(at(PointTag::active, 70, 0));
    ASSERT_TRUE(far.ok());
    ASSERT_EQ(resize(40, std::nullopt, false), Status::success());
    EXPECT_EQ(lines()[0], std::string(39, 'a'));
    EXPECT_EQ((*far)->x, 39);
    ASSERT_EQ(resize(80, std::nullopt, false), Status::success());
    EXPECT_EQ(lines()[0], std::string(39, 'a'));
    EXPECT_EQ(list->first()->cols(), 80);
    expectConsistent();
}

TEST_F(PageListResizeTest, WideningPastCapacityRebuildsPagesAndKeepsPins) {
    make(80, 24);
    addPages(*list, 1);
    const uint64_t total = list->totalRows();
    Pin last = at(PointTag::active, 79, 23);
    putText(last.node->access(), 79, last.y, 'q');
    Result<Pin*> pin = list->trackPin(last);
    ASSERT_TRUE(pin.ok());
    ASSERT_EQ(resize(200, std::nullopt, false), Status::success());
    // Without re-wrapping, rows stay rows: their number does not change, and the pin on the last
    // active cell stays in active row 23.
    EXPECT_EQ(list->totalRows(), total);
    EXPECT_EQ((*pin)->node->access().cell((*pin)->x, (*pin)->y).codepoint(),
              static_cast<uint32_t>('q'));
    EXPECT_EQ(list->pointFromPin(PointTag::active, **pin)->y, 23u);
    expectConsistent();
}

TEST_F(PageListResizeTest, WideningFillsThePreviousPageBeforeMakingNewOnes) {
    make(80, 24);
    addPages(*list, 2);
    std::vector<Pin*> pins;
    uint32_t index = 0;
    for (PageNode* node = list->first(); node != nullptr; node = node->next) {
        // index runs on across pages, so every row has its own label and a lost, doubled or
        // swapped row changes lines().
        for (uint16_t y = 0; y < node->rows(); ++y, ++index) {
            const std::string label = std::to_string(index);
            for (uint16_t x = 0; x < label.size(); ++x) {
                putText(node->access(), x, y, static_cast<uint32_t>(label[x]));
            }
            // Pins on the first rows of each page (those that move into the page before) and
            // on a later row.
            if (y < 2 || y == 7) {
                Result<Pin*> pin = list->trackPin(Pin{node, y, 1, false});
                ASSERT_TRUE(pin.ok());
                pins.push_back(*pin);
            }
        }
    }
    std::vector<std::string> pinned;
    for (Pin* pin : pins) pinned.push_back(text(Pin{pin->node, pin->y, 0, false}));
    const std::vector<std::string> before = lines();

    ASSERT_EQ(resize(200, std::nullopt, false), Status::success());
    EXPECT_EQ(lines(), before);
    // Every page but the last is used to its capacity: no half-empty page in the middle.
    for (PageNode* node = list->first(); node != list->last(); node = node->next) {
        EXPECT_EQ(node->rows(), node->access().capacity.rows);
    }
    for (size_t i = 0; i < pins.size(); ++i) {
        SCOPED_TRACE(pinned[i]);
        EXPECT_EQ(text(Pin{pins[i]->node, pins[i]->y, 0, false}), pinned[i]);
        EXPECT_EQ(pins[i]->x, 1);
    }
    expectConsistent();
}

TEST_F(PageListResizeTest, GrowingHeightTakesScrollbackOrAddsBlankRows) {
    struct Case {
        uint16_t cursorRow;
        bool anchor;
        uint64_t addedRows;
    };
    // From 24 to 30 rows six more are needed. An anchored cursor on the last row takes them from
    // the scrollback, so nothing is added. With the cursor at row 3, or without the anchor, six
    // blank rows are added instead.
    for (const Case& c : {Case{23, true, 0}, Case{3, true, 6}, Case{23, false, 6}}) {
        SCOPED_TRACE(c.cursorRow);
        make(80, 24);
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(list->grow().ok());
        const uint64_t total = list->totalRows();
        ASSERT_EQ(resize(std::nullopt, 30, false, PageListResizeCursor{nullptr, 0, c.cursorRow},
                         c.anchor),
                  Status::success());
        EXPECT_EQ(list->rows(), 30);
        EXPECT_EQ(list->totalRows(), total + c.addedRows);
        expectConsistent();
    }
}

TEST_F(PageListResizeTest, ShrinkingHeightDropsTrailingBlanksOrScrolls) {
    for (bool textOnLastRow : {false, true}) {
        SCOPED_TRACE(textOnLastRow);
        make(80, 30);
        Result<Pin*> cursor = list->trackPin(at(PointTag::active, 0, 10));
        ASSERT_TRUE(cursor.ok());
        write(0, "top");
        if (textOnLastRow) write(29, "bottom");
        // Going from 30 to 24 rows simply drops the last six if they are blank. Text in row 29
        // forbids that, so six rows scroll off the top instead, and the cursor goes from active
        // row 10 to 4.
        ASSERT_EQ(resize(std::nullopt, 24, false, PageListResizeCursor{*cursor, 0, 10}),
                  Status::success());
        EXPECT_EQ(list->totalRows(), textOnLastRow ? 30u : 24u);
        EXPECT_EQ(list->pointFromPin(PointTag::active, **cursor)->y, textOnLastRow ? 4u : 10u);
        expectConsistent();
    }
}

// Fails the n-th allocation of a resize for every n until one succeeds: each failure must leave
// the old content, every pin on it and at least rows() rows.
TEST_F(PageListResizeTest, AllocationFailuresLeaveTheListIntact) {
    struct Case {
        uint16_t cols;
        bool reflow;
        bool failPages;
    };
    for (const Case& c : {Case{40, true, true}, Case{200, true, true}, Case{40, true, false},
                          Case{200, false, true}, Case{200, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.cols << " reflow " << c.reflow);
        bool done = false;
        for (size_t n = 0; n < 64 && !done; ++n) {
            make(80, 24);
            addPages(*list, 1);
            write(0, std::string(80, 'r'), true);
            write(1, "s", false, true);
            Pin end = at(PointTag::active, 0, 1);
            Result<Pin*> pin = list->trackPin(end);
            ASSERT_TRUE(pin.ok());
            const std::vector<std::string> before = lines();
            testing::FailingAllocator& failing = c.failPages ? pages : general;
            failing.failAfter(n);
            const Status status = resize(c.cols, 26, c.reflow);
            // Puts the next failure out of reach, so that the checks themselves can allocate.
            failing.failAfter(SIZE_MAX / 2);
            expectConsistent();
            EXPECT_EQ((*pin)->node->access().cell((*pin)->x, (*pin)->y).codepoint(),
                      static_cast<uint32_t>('s'));
            if (status) {
                done = true;
            } else {
                EXPECT_EQ(status, Status(CoreError::outOfMemory));
                // The request changes the height as well as the width. The rows are compared one
                // by one only if the old width is still in place; otherwise the checks above have
                // to do.
                if (list->cols() == 80) {
                    EXPECT_EQ(lines(), before);
                }
            }
        }
        // A successful run within the 64 tries shows that the loop went past the last allocation
        // of the resize, so every earlier one has been failed once.
        EXPECT_TRUE(done);
    }
}

// A widening with a full scrollback, re-wrapping or not, keeps the page memory within the byte
// limit (or the pages the active area needs, when one row alone is past it) and keeps the
// newest history, in order, up to the newest row.
TEST_F(PageListResizeTest, WideningWithAFullScrollbackStaysWithinTheByteLimit) {
    struct Case {
        uint64_t maxBytes;
        uint16_t cols;
    };
    constexpr uint64_t mib = 1024 * 1024;
    for (const bool reflow : {true, false})
    for (const Case& c : {Case{4'000'000, 1000}, Case{4'000'000, 8000}, Case{4'000'000, 65535},
                          Case{64 * mib, 1000}, Case{64 * mib, 8000}, Case{64 * mib, 65535}}) {
        SCOPED_TRACE(::testing::Message() << c.maxBytes << " bytes, " << c.cols << " columns"
                                          << (reflow ? ", re-wrapped" : ", not re-wrapped"));
        const uint64_t newest = fillNumbered(c.maxBytes);
        const uint64_t historyBefore = list->totalRows() - list->rows();
        ASSERT_GT(list->pageBytes(), c.maxBytes - 2 * standardPageSize);
        ASSERT_EQ(resize(c.cols, std::nullopt, reflow), Status::success());
        expectConsistent();
        // The floor: the pages holding the active rows, plus one.
        uint64_t activeBytes = 0;
        uint64_t largest = 0;
        uint64_t rowsSeen = 0;
        for (PageNode* node = list->last(); node != nullptr; node = node->prev) {
            const uint64_t bytes = node->bigPage ? node->access().memorySize : standardPageSize;
            largest = std::max(largest, bytes);
            // The test comes before the page's rows are added, so the page with the top active row
            // still counts. With 24 active rows, a last page of 10 rows and one of 215 before it,
            // both are added (0 and 10 are below 24) and the next is not (225).
            if (rowsSeen < list->rows()) activeBytes += bytes;
            rowsSeen += node->rows();
        }
        EXPECT_LE(list->pageBytes(), std::max(c.maxBytes, activeBytes + largest));
        const std::vector<uint64_t> numbers = rowNumbers();
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), newest);
        // Each number must follow the one before, so history may only be cut at its oldest end,
        // with no gap or repeated row further down.
        for (size_t i = 1; i < numbers.size(); ++i) {
            ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << i;
        }
        // A limit that holds more than the active area keeps a real share of the history.
        if (c.maxBytes > 4 * activeBytes) {
            // Over half of the limit must still be in use, so pruning may not throw away much more
            // than it has to. Some history is lost even so, because each row now takes more
            // memory.
            EXPECT_GT(list->pageBytes(), c.maxBytes / 2);
            EXPECT_GT(list->totalRows() - list->rows(), 0u);
            EXPECT_LT(list->totalRows() - list->rows(), historyBefore);
        }
    }
}

// Pruning while widening: a failed allocation at any point leaves a consistent list at the old
// width with its pins. A re-wrap leaves the old list and its history; a widening without one
// has already dropped the oldest rows the wider list could not keep, and keeps the newest in
// order. The resize that succeeds is within the limit.
TEST_F(PageListResizeTest, AllocationFailuresWhilePruningLeaveTheListIntact) {
    constexpr uint64_t maxBytes = 4 * standardPageSize;
    for (const bool reflow : {true, false})
    for (const bool failPages : {true, false}) {
        SCOPED_TRACE(::testing::Message() << (failPages ? "pages" : "general")
                                          << (reflow ? ", re-wrapped" : ", not re-wrapped"));
        bool done = false;
        for (size_t n = 0; n < 200 && !done; ++n) {
            fillNumbered(maxBytes);
            Result<Pin*> pin = list->trackPin(at(PointTag::active, 0, 23));
            ASSERT_TRUE(pin.ok());
            // The pin stands on the first digit of the newest number, which a resize must keep
            // whether it fails or not.
            const uint32_t pinned = (*pin)->node->access().cell(0, (*pin)->y).codepoint();
            const uint64_t totalBefore = list->totalRows();
            const std::vector<uint64_t> before = rowNumbers();
            testing::FailingAllocator& failing = failPages ? pages : general;
            failing.failAfter(n);
            const Status status = resize(1000, std::nullopt, reflow);
            failing.noFailures();
            expectConsistent();
            EXPECT_EQ((*pin)->node->access().cell((*pin)->x, (*pin)->y).codepoint(), pinned);
            if (status) {
                done = true;
                EXPECT_LE(list->pageBytes(), std::max(maxBytes, list->minMaxBytes()));
                EXPECT_EQ(rowNumbers().back(), before.back());
            } else {
                EXPECT_EQ(status, Status(CoreError::outOfMemory));
                EXPECT_EQ(list->cols(), 80u);
                if (reflow) {
                    EXPECT_EQ(list->totalRows(), totalBefore);
                    EXPECT_EQ(rowNumbers(), before);
                } else {
                    const std::vector<uint64_t> after = rowNumbers();
                    ASSERT_FALSE(after.empty());
                    // after has to be the tail of before. If before is 24 to 100, then 60 to 100
                    // passes and 24 to 60 does not. The size check keeps the iterator subtraction
                    // inside before.
                    ASSERT_LE(after.size(), before.size());
                    EXPECT_TRUE(std::equal(after.begin(), after.end(),
                                           before.end() - static_cast<ptrdiff_t>(after.size())));
                }
            }
        }
        EXPECT_TRUE(done);
    }
}

}  // namespace
}  // namespace zaririrovi
