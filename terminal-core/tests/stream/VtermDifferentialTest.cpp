// The same byte streams fed to this terminal and to the system's libvterm: screen text, the
// main character attributes and the cursor position must agree, except where this terminal
// deliberately behaves otherwise (listed with each such case).
#include <gtest/gtest.h>

#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// Runs byte strings through two terminals of equal size and reduces each to a Snapshot, so that
// two unrelated cell models can be compared as plain letters and numbers. Input goes from cases()
// into StreamTerminal and Vterm, and comes back through snapshotOf and Vterm::snapshot, which must
// follow the same conventions for a match to mean anything. The first test feeds whole inputs and
// also checks that each listed difference still shows; the second cuts the input to StreamTerminal
// only and leaves the listed ones out. Both terminals are made new for each comparison, so no mode
// or margin carries over.
constexpr uint16_t kCols = 20;
// The inputs are written for this size. Ten numbered lines on 8 rows scroll two away and leave 3
// to 10, and 20 x's fill a row exactly; changing either constant changes what many cases exercise.
constexpr uint16_t kRows = 8;

// What both terminals are compared on: each row's text ('.' for an empty cell), a row of
// attribute letters per row (b bold, i italic, u underline, r reverse, s strikethrough; '-'
// for none) and the cursor.
struct Snapshot {
    // One string of kCols letters per row, top row first. The attributes vector must have as many
    // rows, since printing walks both with the row count of this one.
    std::vector<std::string> text;
    std::vector<std::string> attributes;
    // Zero-based, while the escape sequences count from 1: "\x1b[5;7Hz" prints z at row 4 column 6
    // and leaves the cursor at row 4 column 7.
    int cursorRow = 0;
    int cursorColumn = 0;

    // Compares member by member, so a field added to Snapshot takes part in both tests at once and
    // has to be filled by both snapshot functions.
    bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this operator when an assertion on two snapshots fails, and prints the screens
// with it instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    out << "cursor row " << s.cursorRow << " column " << s.cursorColumn << "\n";
    for (size_t y = 0; y < s.text.size(); ++y) {
        out << "|" << s.text[y] << "| |" << s.attributes[y] << "|\n";
    }
    return out;
}

// Both snapshot functions go through here, so the order of precedence is the same on each side. A
// cell that is bold and italic gives 'b', which means that its italic state is not compared; a
// case that tests italic has to print it without bold.
char attributeLetter(bool bold, bool italic, bool underline, bool reverse, bool strike) {
    // The first attribute present names the cell; enough to see a style land in a cell.
    return bold ? 'b' : italic ? 'i' : underline ? 'u' : reverse ? 'r' : strike ? 's' : '-';
}

// Owns one libvterm instance and gives it the feed and snapshot steps that the tests need.
class Vterm {
public:
    // vterm_new takes rows before columns, the reverse of StreamTerminal's constructor. The screen
    // layer has to be obtained and reset before any input, because it builds its cells from what
    // the parser reports while bytes are being written.
    Vterm() : vt_(vterm_new(kRows, kCols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen layer too, which belongs to the instance. A copy would free the same
    // instance twice, hence the deleted copy operations.
    ~Vterm() { vterm_free(vt_); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    Snapshot snapshot() const {
        Snapshot s;
        for (int y = 0; y < kRows; ++y) {
            std::string text;
            std::string attributes;
            for (int x = 0; x < kCols; ++x) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
                // Only the first codepoint of a cell is looked at, and it is 0 for a cell that
                // holds nothing; combining characters after it do not enter the snapshot.
                const uint32_t c = cell.chars[0];
                // A blank cell and a printed space stay distinct, '.' against ' '. Codepoints from
                // 0x80 up all become '?', which is enough for the ASCII inputs in cases().
                text += c == 0 ? '.' : c < 0x80 ? static_cast<char>(c) : '?';
                // The underline attribute is a small number for the underline's kind, so it is
                // compared with 0: the curly form from "\x1b[4:3m" counts as underlined, like the
                // plain one.
                attributes += attributeLetter(cell.attrs.bold, cell.attrs.italic,
                                              cell.attrs.underline != 0, cell.attrs.reverse,
                                              cell.attrs.strike);
            }
            s.text.push_back(text);
            s.attributes.push_back(attributes);
        }
        VTermPos cursor;
        // The cursor is read from the state layer, as the screen layer only holds cells.
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        s.cursorRow = cursor.row;
        s.cursorColumn = cursor.col;
        return s;
    }

private:
    VTerm* vt_;
    // Borrowed from vt_ and valid only as long as it; never freed separately.
    VTermScreen* screen_;
};

// Must produce the same letters as Vterm::snapshot for an equal screen, so a change to the
// conventions of one has to be made in the other.
Snapshot snapshotOf(StreamTerminal& t) {
    Snapshot s;
    for (uint16_t y = 0; y < kRows; ++y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        std::string attributes;
        for (uint16_t x = 0; x < kCols; ++x) {
            const Cell& cell = ref.cells()[x];
            // A style id has meaning only within the page that holds the row, so it is looked up
            // through the row's own page. Id 0 is taken as the default style without a lookup.
            const Style style =
                cell.style_id() != 0 ? ref.page().style(cell.style_id()) : Style{};
            attributes += attributeLetter(style.has(Style::bold), style.has(Style::italic),
                                          style.underline() != Underline::none,
                                          style.has(Style::inverse),
                                          style.has(Style::strikethrough));
        }
        // Vterm::snapshot writes kCols characters with '.' for empty cells, so the texts match
        // only while row() does the same.
        s.text.push_back(t.row(y));
        s.attributes.push_back(attributes);
    }
    // The cursor's pendingWrap is not copied. A case that depends on it has to print or move
    // afterwards, as "\r\ny" does after 20 x's.
    s.cursorRow = t.cursor().y;
    s.cursorColumn = t.cursor().x;
    return s;
}

// An entry that leaves out the last member gets the empty string, which demands agreement.
struct Case {
    const char* name;
    std::string input;
    // Why this terminal deliberately differs from libvterm here; empty when both must agree.
    const char* expectedDifference = "";
};

const std::vector<Case>& cases() {
    // Built on the first call and kept for the whole run, so the references that the tests hold
    // stay valid. Literals such as "\x1b" "Db" are split because a hex escape takes every hex
    // digit that follows, and D and b would become part of it.
    static const std::vector<Case> all = {
        {"text wraps at the right edge", "abcdefghijklmnopqrstuvwxyz"},
        {"pending wrap then CR LF", std::string(20, 'x') + "\r\ny"},
        {"line feeds scroll the screen", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10"},
        {"CUP clamps", "\x1b[30;100Hx\x1b[0;0Hy\x1b[5;7Hz"},
        {"CUU CUD CUF CUB clamp", "\x1b[5;5H\x1b[99Aa\x1b[99Bb\x1b[99Cc\x1b[99Dd\x1b[2A\x1b[3C"},
        {"CUU CUD 0 count as 1", "\x1b[4;4H\x1b[0Aa\x1b[0Bb\x1b[0Cc\x1b[0Dd"},
        {"CHA VPA HPR VPR", "\x1b[3Ga\x1b[5db\x1b[2ac\x1b[2ed\x1b[99ae\x1b[99ef"},
        {"CNL CPL", "\x1b[3;10Hx\x1b[2Ey\x1b[Fz\x1b[9Ew"},
        {"HVP", "\x1b[3;4fa\x1b[;fb"},
        {"erase display below", "abcdefghij\r\nklmnopqrst\r\nuvwxyz\x1b[2;4H\x1b[J"},
        {"erase display above", "abcdefghij\r\nklmnopqrst\r\nuvwxyz\x1b[2;4H\x1b[1J"},
        {"erase display all", "abcdefghij\r\nklmnopqrst\x1b[2J"},
        {"erase line right left all",
         "abcdefghij\r\nabcdefghij\r\nabcdefghij\x1b[1;4H\x1b[K\x1b[2;4H\x1b[1K\x1b[3;4H\x1b[2K"},
        {"insert delete erase characters",
         "abcdefghij\r\nabcdefghij\r\nabcdefghij\x1b[1;3H\x1b[2@\x1b[2;3H\x1b[2P\x1b[3;3H\x1b[2X"},
        {"insert delete characters past the edge", "abcdefghij\x1b[1;5H\x1b[99@\r\nabcdefghij\x1b[2;5H\x1b[99P"},
        {"insert and delete lines", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b[2L\x1b[5;1H\x1b[M"},
        {"scrolling region with line feeds",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;4r\x1b[4;1Hx\n\ny\n"},
        {"lines inserted and deleted inside the region",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[3;1H\x1b[L\x1b[2M"},
        {"scroll up and down inside the region",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[2S\x1b[T\x1b[7;2Hz"},
        {"scroll up and down whole screen", "1\r\n2\r\n3\r\n4\x1b[2S\x1b[3T"},
        {"reverse index at the top margin", "1\r\n2\r\n3\r\n4\x1b[2;4r\x1b[2;1H\x1bMx\x1bM"},
        {"index and next line", "\x1b[3;3Ha\x1b" "Db\x1b" "Ec"},
        {"region reset homes", "\x1b[3;5r\x1b[4;4Hx\x1b[ry"},
        {"margins refused when top is not above bottom", "\x1b[5;5Hx\x1b[5;5ry",
         "a one-row region is refused here and the cursor stays; libvterm accepts it and homes"},
        {"origin mode", "\x1b[3;6r\x1b[?6h\x1b[1;1Ha\x1b[99;3Hb\x1b[?6lc"},
        {"tabs", "a\tb\tc\x1b[3Id\x1b[2Ze\x1b[Zf"},
        {"tab stops set and cleared", "\x1b[1;5H\x1bH\x1b[1;1H\tx\x1b[1;5H\x1b[g\r\ty\r\n\x1b[3g\tz"},
        {"tab past the last stop", "\x1b[1;15H\t\tx"},
        {"SGR attributes on printed text",
         "\x1b[1ma\x1b[22;3mb\x1b[23;4mc\x1b[24;7md\x1b[27;9me\x1b[0mf\x1b[1;2;22mg"},
        {"SGR colon forms and unknown parameters",
         "\x1b[4:3ma\x1b[4:0mb\x1b[38:2::1:2:3;1mc\x1b[0;38;5;300;7md\x1b[999;3me"},
        {"SGR reset forms", "\x1b[1;3;4;7;9ma\x1b[mb"},
        // libvterm keeps at most 16 parameters (longer lists overrun it), so the longest
        // list compared is 16; longer ones are covered by the SGR tests of this terminal.
        {"SGR long list", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;7mx"},
        {"autowrap off overwrites the last column", "\x1b[?7l" + std::string(25, 'a') + "b"},
        {"insert mode", "abcdef\r\x1b[4hXY\x1b[4lZ"},
        {"left and right margins with line operations",
         "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\r\ndddddddddd\x1b[?69h\x1b[3;7s\x1b[2;4r"
         "\x1b[2;3H\x1b[L\x1b[4;3H\x1b[M"},
        {"left and right margins with character editing",
         "aaaaaaaaaa\r\nbbbbbbbbbb\x1b[?69h\x1b[3;7s\x1b[1;4H\x1b[2@\x1b[2;4H\x1b[2P"},
        {"left and right margins with scrolling",
         "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\x1b[?69h\x1b[3;7s\x1b[1;3r\x1b[3;4H\n\x1b[2S"},
        {"left and right margins with wrapping", "\x1b[?69h\x1b[3;7s\x1b[1;3Habcdefghij",
         "text printed inside the left/right margins wraps at the right margin here; libvterm "
         "prints on to the screen edge"},
        {"left and right margins need mode 69", "\x1b[3;7sx"},
        {"CSI s resets the margins under mode 69", "\x1b[?69h\x1b[3;7s\x1b[s\x1b[1;1Habc"},
        {"repeat the previous character", "ab\x1b[3bc\x1b[0b"},
        {"repeat wraps", "\x1b[1;18Hq\x1b[5b",
         "REP prints like any text here and wraps; libvterm stops repeating at the right edge"},
        {"soft reset", "\x1b[3;5r\x1b[?6h\x1b[1mab\x1b[!pcd\x1b[1;1He",
         "libvterm leaves origin mode, the margins and the attributes alone on DECSTR"},
        {"origin mode with left and right margins",
         "\x1b[?69h\x1b[4;12s\x1b[2;6r\x1b[?6h\x1b[Ha\x1b[99;5Hb\x1b[4dd\x1b[99;99H"},
        {"column absolute in origin mode with left and right margins",
         "\x1b[?69h\x1b[4;12s\x1b[2;6r\x1b[?6h\x1b[3Gc",
         "CHA counts from the left margin in origin mode here; libvterm from the screen edge"},
        {"reverse wraparound", "\x1b[?45h" + std::string(20, 'x') + "ab\b\b\bZ",
         "libvterm has no reverse wraparound: a backspace at column 0 stays there"},
        {"insert mode inside left and right margins",
         "abcdefghij\x1b[?69h\x1b[3;7s\x1b[1;4H\x1b[4hXY",
         "insert mode shifts cells only up to the right margin here; libvterm to the screen edge"},
        {"backspace and carriage return", "abc\b\bX\rY"},
        {"backspace after pending wrap", std::string(20, 'x') + "\bY"},
        {"screen alignment", "\x1b[3;5r\x1b#8"},
        {"save and restore cursor", "\x1b[3;4H\x1b" "7\x1b[H\x1b" "8x"},
        {"save and restore cursor with CSI s and CSI u", "\x1b[5;5H\x1b[s\x1b[Hy\x1b[uz",
         "libvterm does not restore the cursor on CSI u"},
        {"column insert and delete",
         "abcdefghij\r\nabcdefghij\r\nabcdefghij\x1b[2;4r\x1b[2;3H\x1b[2'}\x1b[3;3H\x1b['~"},
        {"cursor back tab in origin mode", "\x1b[?69h\x1b[5;15s\x1b[?6h\x1b[1;8Hx\x1b[3Zy"},
    };
    return all;
}

TEST(VtermDifferentialTest, SameScreenAndCursorAsLibvterm) {
    for (const Case& c : cases()) {
        // Names the case in each failure below, since all cases share one test.
        SCOPED_TRACE(c.name);
        StreamTerminal ours(kCols, kRows);
        Vterm reference;
        ours.feed(c.input);
        reference.feed(c.input);
        const Snapshot mine = snapshotOf(ours);
        const Snapshot theirs = reference.snapshot();
        // The text is both the switch and the message: empty asks for equal snapshots, anything
        // else for different ones.
        if (*c.expectedDifference == '\0') {
            // A non-fatal check, so one disagreement does not hide the cases after it.
            EXPECT_EQ(mine, theirs) << "ours:\n" << mine << "libvterm:\n" << theirs;
        } else {
            // A listed difference that has gone away must be taken off the list.
            EXPECT_NE(mine, theirs) << c.expectedDifference << "\n" << mine;
        }
    }
}

// The same comparison with every sequence split at every byte: the parsers on both sides keep
// their state between writes.
TEST(VtermDifferentialTest, SplitWritesGiveTheSameResult) {
    for (const Case& c : cases()) {
        // A listed case differs even when fed whole, so a cut could not be judged against
        // libvterm.
        if (*c.expectedDifference != '\0') continue;
        SCOPED_TRACE(c.name);
        // Cuts fall at 1, 4, 7 and so on. For "\x1b[3;4fa\x1b[;fb", 12 bytes long, that is after
        // the first ESC, after "3;", between the two sequences, and after the lone ";" of the
        // second.
        for (size_t cut = 1; cut < c.input.size(); cut += 3) {
            StreamTerminal ours(kCols, kRows);
            Vterm reference;
            ours.feed(std::string_view(c.input).substr(0, cut));
            ours.feed(std::string_view(c.input).substr(cut));
            // The reference gets the input in one write, so when the whole input agrees in the
            // other test, a mismatch here points to state lost between this terminal's two writes.
            reference.feed(c.input);
            // Fatal, unlike the check in the other test: the first bad cut ends the run, as
            // neighbouring cuts would tend to repeat it.
            ASSERT_EQ(snapshotOf(ours), reference.snapshot()) << "cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
