// Arbitrary bytes through the whole stream into a real terminal: nothing crashes, every page
// keeps its invariants, and how the bytes are split into writes never changes the result.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// Pieces that steer random input into the parser's deeper states.
const std::vector<std::string>& fragments() {
    // Literals such as "\x1b" "c" are split in two because a hex escape swallows every hex digit
    // after it: joined, the c would become part of the number. Many pieces are deliberately
    // incomplete, such as a bare introducer or the lone UTF-8 lead byte 0xC3, so whatever is drawn
    // next either completes the sequence or breaks it.
    static const std::vector<std::string> pieces = {
        "\x1b[", "\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b(0", "\x1b)B", "\x0e", "\x0f",
        "\x1b" "N", "\x1b" "c", "\x1b#8", "\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1b" "E",
        "\x1b" "M", "\x1b" "6", "\x1b" "9", "\x1bH", "\x1bV", "\x1bW", "\x1b\\", "\x07", "\x18",
        "\x9b", "\x9d", "\x90", "\x84", "\x85", "\x8d", "\x8e", ";", ":", "?", ">", "$", "m", "H",
        "J", "K", "r", "s", "h", "l", "q", "t", "\r\n", "\t", "\b", "\x05", "0", "1", "2", "8",
        "38;2;1;2;3", "9;4;1;50", "8;;http://x/", "133;A", "52;c;aGk=", "\xe2\x94\x80",
        "\xf0\x9f\x98\x80", "\xcc\x81", "\xe4\xb8\xad", "\xef\xb8\x8f", "\xe2\x80\x8d", "\xc3",
        "\xff", "\x7f", "abcdefghij", "\x1b[?1049h", "\x1b[?1049l", "\x1b[3;5r", "\x1b[?69h",
        "\x1b[2;7s", "\x1b[4h", "\x1b[?7l", "\x1b[?45h", "\x1b[?1045h",
    };
    return pieces;
}

// The length is a minimum, since the size is tested before each append and a piece goes in whole:
// a length of 1 can return the ten bytes of "abcdefghij". About a third of the draws add one raw
// byte and the others add a piece. The same generator state gives the same input, so a failing
// seed can be replayed.
std::string randomInput(std::mt19937& random, size_t length) {
    std::string input;
    while (input.size() < length) {
        if (random() % 3 == 0) {
            input += static_cast<char>(random() & 0xFF);
        } else {
            const auto& pieces = fragments();
            input += pieces[random() % pieces.size()];
        }
    }
    return input;
}

// Every page of both screens passes its integrity check and the cursor points where it says.
void expectConsistent(StreamTerminal& t) {
    for (Screen* screen : {&t.terminal.primary(), t.terminal.alternate()}) {
        // The alternate screen can be null, and then only the primary is checked.
        if (screen == nullptr) continue;
        const ScreenCursor& cursor = screen->cursor();
        for (PageNode* node = screen->pages().first(); node != nullptr; node = node->next) {
            // The cursor holds these two ids itself, apart from any cell, so the check is told
            // about them for the one page its pin is on. Other pages are checked with a
            // default-built value.
            PageOutsideReferences outside;
            if (node == cursor.pin->node) {
                outside.cursorStyleId = cursor.styleId;
                outside.cursorHyperlinkId = cursor.hyperlinkId;
            }
            // A failed ASSERT returns from this helper only, not from the test that called it.
            // That is why the looping tests ask HasFatalFailure after each call.
            ASSERT_EQ(node->access().verifyIntegrity(outside), Status::success());
        }
        // Both coordinates are bounded before they are used below to find the row and cell.
        ASSERT_LT(cursor.x, screen->cols());
        ASSERT_LT(cursor.y, screen->rows());
        // The cursor keeps a direct pointer to its cell, which goes stale if rows move or a page
        // is replaced without the pointer being refreshed. Recomputing it from x and y exposes
        // that.
        ASSERT_EQ(cursor.cell, screen->activeRow(cursor.y).cells() + cursor.x);
    }
    // All four edges are inclusive: with 10 rows the bottom may be at most 9. Equal edges are
    // allowed, as a terminal of one row or column needs them.
    const ScrollingRegion& r = t.terminal.region;
    ASSERT_LE(r.top, r.bottom);
    ASSERT_LT(r.bottom, t.terminal.rows());
    ASSERT_LE(r.left, r.right);
    ASSERT_LT(r.right, t.terminal.cols());
}

// What the screen shows: per cell the code point, width and resolved style; plus the cursor.
std::vector<std::string> snapshot(StreamTerminal& t) {
    std::vector<std::string> rows;
    Screen& screen = t.screen();
    for (uint16_t y = 0; y < screen.rows(); ++y) {
        const Screen::RowRef ref = screen.activeRow(y);
        std::string row;
        for (uint16_t x = 0; x < screen.cols(); ++x) {
            const Cell cell = ref.cells()[x];
            // An unstyled, unlinked A whose width kind has the value 0 becomes "65/0 ".
            row += std::to_string(cell.codepoint()) + "/" +
                   std::to_string(static_cast<int>(cell.width_kind()));
            // The style's words are written instead of its id, so two terminals that numbered
            // equal styles differently still compare equal. Id 0 adds nothing.
            if (cell.style_id() != 0) {
                const Style& style = ref.page().style(cell.style_id());
                row += "/" + std::to_string(style.words[0]) + "," + std::to_string(style.words[1]);
            }
            row += cell.has_hyperlink() ? "L " : " ";
        }
        // The mark separates a row that wrapped from one with the same cells that ended in a line
        // break.
        rows.push_back(row + (ref.row().soft_wrapped() ? "~" : ""));
    }
    // A cursor in the last column may or may not be waiting to wrap. The position is the same in
    // both cases but the next character lands elsewhere, so the state is recorded too.
    rows.push_back("cursor " + std::to_string(screen.cursor().x) + "," +
                   std::to_string(screen.cursor().y) + (screen.cursor().pendingWrap ? "w" : ""));
    rows.push_back("scrollback " + std::to_string(screen.pages().totalRows()));
    rows.push_back("replies " + t.written);
    return rows;
}

// The cuts must ascend and stay within the input: the unsigned subtraction would wrap on a smaller
// cut, and substr throws when the start is past the end. Ten bytes with cuts 3 and 7 give writes
// of 3, 4 and 3 bytes; with no cuts, all goes in one write.
void feedInPieces(StreamTerminal& t, const std::string& input, const std::vector<size_t>& cuts) {
    size_t start = 0;
    for (size_t cut : cuts) {
        t.feed(std::string_view(input).substr(start, cut - start));
        start = cut;
    }
    t.feed(std::string_view(input).substr(start));
}

TEST(StreamHostileInputTest, RandomBytesKeepEveryPageConsistent) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // The draws give 5 to 64 columns and 2 to 21 rows.
        StreamTerminal t(static_cast<uint16_t>(5 + random() % 60),
                         static_cast<uint16_t>(2 + random() % 20));
        // The input can contain ENQ (0x05), which asks a terminal for its answerback, so a fixed
        // text is installed for it.
        t.handler().host.answerback = [] { return std::string_view("ab"); };
        for (int write = 0; write < 40; ++write) {
            t.feed(randomInput(random, 1 + random() % 1500));
            expectConsistent(t);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// Tracked pins on the primary screen stay on a row and column of a page of its list.
void expectPinsInside(StreamTerminal& t, const std::vector<Pin*>& pins) {
    // The pin's node is only compared by address until it is found in the list. A pin left on a
    // page that has gone therefore fails the first assertion before its node is read.
    PageList& list = t.terminal.primary().pages();
    for (const Pin* pin : pins) {
        bool found = false;
        for (PageNode* node = list.first(); node != nullptr && !found; node = node->next) {
            found = node == pin->node;
        }
        ASSERT_TRUE(found);
        ASSERT_LT(pin->y, pin->node->rows());
        ASSERT_LT(pin->x, pin->node->cols());
    }
}

// Random output mixed with what moves rows under it: resizes (down to 1 x 1), scrolling
// regions, both screens, scrollback limits, and tracked pins. Every page passes its integrity
// check after every step.
TEST(StreamHostileInputTest, ResizesRegionsScreensAndPinsKeepEveryPageConsistent) {
    // Margins need two sequences in one entry, because mode 69 must be on for the s that follows
    // to set them. The longest entry protects a heart with a variation selector, ends protection
    // and runs a selective erase, so that erase meets protected cells.
    static const std::string steering[] = {
        "\x1b[?1049h", "\x1b[?1049l", "\x1b[?47h", "\x1b[?47l", "\x1b[2;5r", "\x1b[r",
        "\x1b[?69h\x1b[3;9s", "\x1b[?69l", "\x1b[5;1H", "\n\n\n", "\x1bM\x1bM", "\x1b[3S",
        "\x1b[2T", "\x1b[L", "\x1b[2M", "\x1b[P", "\x1b[3@", "\x1b[?7l", "\x1b[?7h",
        "\x1b[1\"q\xe2\x9d\xa4\xef\xb8\x8f\x1b[0\"q\x1b[?2J", "\x1b[?45h", "\x1b[?2004h",
    };
    const uint16_t sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {3, 3}, {17, 6}, {40, 12}, {81, 25}};
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Seeds 4, 8 and so on up to 24 run with a limit of zero. It is written as an optional
        // holding 0, which differs from an empty optional.
        StreamTerminal t(static_cast<uint16_t>(4 + random() % 50),
                         static_cast<uint16_t>(2 + random() % 14), heapAllocator(),
                         pageAllocator(), seed % 4 == 0 ? std::optional<uint64_t>(0) : 20'000);
        std::vector<Pin*> pins;
        for (int step = 0; step < 60; ++step) {
            switch (random() % 8) {
                case 0: {
                    // The result of the resize is ignored because the checks after the step must
                    // hold whether or not it succeeded.
                    const auto& size = sizes[random() % std::size(sizes)];
                    (void)t.terminal.resize(size[0], size[1]);
                    break;
                }
                case 1: {
                    PageList& list = t.terminal.primary().pages();
                    const auto y = static_cast<uint32_t>(random() % list.rows());
                    const auto x = static_cast<uint16_t>(random() % list.cols());
                    // Either call can come back without a pin, and the step then adds none. Pins
                    // pile up over the steps, so later resizes and scrolling act on those placed
                    // earlier.
                    if (const std::optional<Pin> at = list.pin(Point{PointTag::active, x, y})) {
                        if (Result<Pin*> tracked = list.trackPin(*at); tracked) {
                            pins.push_back(*tracked);
                        }
                    }
                    break;
                }
                case 2:
                case 3: t.feed(steering[random() % std::size(steering)]); break;
                // Four of the eight outcomes land here, so about half the steps are random output.
                default: t.feed(randomInput(random, 1 + random() % 400)); break;
            }
            expectConsistent(t);
            expectPinsInside(t, pins);
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Tracking is ended while the terminal that owns the list still exists.
        for (Pin* pin : pins) t.terminal.primary().pages().untrackPin(pin);
    }
}

TEST(StreamHostileInputTest, PureNoiseKeepsEveryPageConsistent) {
    std::mt19937 random(99);
    StreamTerminal t(33, 9);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    // All 65,536 bytes go in as one write, with no pieces mixed in to guide the parser.
    t.feed(noise);
    expectConsistent(t);
}

TEST(StreamHostileInputTest, AnySplitIntoWritesGivesTheSameScreen) {
    std::mt19937 random(2024);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string input = randomInput(random, 6000);
        StreamTerminal whole(40, 12);
        whole.feed(input);
        const auto expected = snapshot(whole);

        StreamTerminal bytewise(40, 12);
        // This cuts every sequence and multi-byte character at every possible place, so anything
        // half read has to survive from one write to the next.
        for (char c : input) bytewise.feed(std::string(1, c));
        EXPECT_EQ(snapshot(bytewise), expected);

        StreamTerminal split(40, 12);
        std::vector<size_t> cuts;
        // Each step is at least 1 and the loop stops before the end, so the cuts ascend, as
        // feedInPieces requires, and no piece is empty.
        for (size_t at = 1 + random() % 40; at < input.size(); at += 1 + random() % 300) {
            cuts.push_back(at);
        }
        feedInPieces(split, input, cuts);
        EXPECT_EQ(snapshot(split), expected);
    }
}

TEST(StreamHostileInputTest, LongWritesCrossChunkBoundariesLikeShortOnes) {
    // Multi-byte characters and sequences straddling the 4,096-byte chunk boundary.
    std::string input(4095, 'x');
    // The 4,095 x's fill offsets 0 to 4094, so the first byte of this three-byte character is the
    // last of the first chunk and its other two bytes open the next.
    input += "\xe2\x94\x80\x1b[1mB\x1b]8;;u\x1b\\L\x1b]8;;\x1b\\\xf0\x9f\x98\x80";
    input += std::string(4090, 'y') + "\x1b(0qqq\x1b(B\xcc\x81z";
    StreamTerminal whole(50, 10);
    whole.feed(input);
    StreamTerminal bytewise(50, 10);
    for (char c : input) bytewise.feed(std::string(1, c));
    EXPECT_EQ(snapshot(bytewise), snapshot(whole));
}

}  // namespace
}  // namespace zaririrovi::testing
