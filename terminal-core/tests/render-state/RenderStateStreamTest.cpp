// The render state fed by real program output through the terminal's byte stream.
#include <gtest/gtest.h>

#include <string>

#include "stream/TerminalVtStream.h"
#include "support/RenderStateTestSupport.h"
#include "support/StreamCorpus.h"

namespace zaririrovi::testing {
namespace {

// Adds a byte stream on top of the fixture's terminal, plus a second way of reading the viewport
// that does not go through the render state. The two readings are compared after each frame.
class RenderStateStreamTest : public RenderStateFixture {
public:
    // Must run before write, which uses the stream made here. A scrollback of nullopt means no
    // limit, while leaving the argument out takes the terminal's default.
    void start(uint16_t cols, uint16_t rows,
               std::optional<uint64_t> scrollbackBytes = TerminalOptions{}.scrollbackByteLimit) {
        make(cols, rows, scrollbackBytes);
        vt = std::make_unique<TerminalVtStream>(*terminal);
    }
    void write(std::string_view bytes) {
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void TearDown() override {
        // The stream was built on the terminal, so it goes before the base class takes the
        // terminal apart.
        vt.reset();
        RenderStateFixture::TearDown();
    }

    // The viewport read straight from the terminal's pages, in the frame's form.
    std::vector<FrameRow> direct() {
        Screen& screen = terminal->screen();
        std::vector<FrameRow> rows;
        rows.reserve(screen.rows());
        for (uint32_t y = 0; y < screen.rows(); ++y) {
            // Each viewport row is looked up separately because neighbouring rows can lie in
            // different pages. The pin's y is the row within its own page, not within the
            // viewport.
            const std::optional<Pin> pin = screen.pages().pin(Point{PointTag::viewport, 0, y});
            EXPECT_TRUE(pin);
            Page& page = pin->node->access();
            const Cell* cells = page.cells(page.row(pin->y));
            FrameRow row;
            row.cells.reserve(screen.cols());
            for (uint16_t x = 0; x < screen.cols(); ++x) {
                const Cell cell = cells[x];
                FrameCell out;
                out.width = cell.width_kind();
                // Colour-only cells and blanks keep an empty text and a codepoint count of 0, as
                // they do in a frame.
                if (cell.hasTextTag() && cell.codepoint() != 0) {
                    std::u32string text(1, static_cast<char32_t>(cell.codepoint()));
                    for (uint32_t extra : page.grapheme(cells[x])) text += static_cast<char32_t>(extra);
                    out.codepoints = static_cast<uint32_t>(text.size());
                    for (char32_t c : text) ombry::corpus::detail::appendUtf8(out.text, static_cast<uint32_t>(c));
                }
                // Style id 0 stands for no style, so the page's style table is asked only for
                // other ids.
                out.styled = cell.style_id() != 0;
                if (out.styled) out.style = page.style(cell.style_id());
                row.cells.push_back(out);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The frame equals the terminal's viewport cell by cell, and the cursor is where it is.
    void expectFrameMatchesTerminal(const Frame& f) {
        // Reads the terminal as it is now, so call it right after taking the frame: any write in
        // between would show up as a false difference.
        const std::vector<FrameRow> expected = direct();
        ASSERT_EQ(f.rows.size(), expected.size());
        for (size_t y = 0; y < expected.size(); ++y) {
            ASSERT_EQ(f.rows[y].cells.size(), expected[y].cells.size());
            for (size_t x = 0; x < expected[y].cells.size(); ++x) {
                const FrameCell& got = f.rows[y].cells[x];
                const FrameCell& want = expected[y].cells[x];
                // Resolved colours are not compared here, only the style they come from; the tests
                // check colours on chosen cells.
                if (got.text != want.text || got.codepoints != want.codepoints ||
                    got.width != want.width || got.styled != want.styled || got.style != want.style) {
                    // Stops at the first difference, so one bad frame gives one message with its
                    // place rather than one for each cell. It returns only from this helper, and
                    // callers that loop have to check for the failure themselves.
                    FAIL() << "row " << y << " column " << x << ": frame has '" << got.text
                           << "' (width " << int(got.width) << ", styled " << got.styled
                           << "), terminal has '" << want.text << "' (width " << int(want.width)
                           << ", styled " << want.styled << ")";
                }
            }
        }
        const Screen& screen = terminal->screen();
        // Screen and viewport coordinates of the cursor agree only while the viewport shows the
        // active area; scrolled back, the comparison would be wrong.
        if (screen.pages().viewportKind() == ViewportKind::active) {
            EXPECT_TRUE(state->cursor().inViewport);
            EXPECT_EQ(state->cursor().viewportColumn, screen.cursor().x);
            EXPECT_EQ(state->cursor().viewportRow, screen.cursor().y);
        }
    }

    std::unique_ptr<TerminalVtStream> vt;
};

const std::string ESC = "\x1b";

TEST_F(RenderStateStreamTest, ShellSessionOutputReadsBackThroughTheHostLoop) {
    start(24, 6);
    // A prompt, a coloured listing, text with clusters and wide characters, a bold red error.
    write("$ ls\r\n");
    write(ESC + "[0m" + ESC + "[01;34mdocs" + ESC + "[0m  " + ESC + "[01;32mrun.sh" + ESC +
          "[0m  notes.txt\r\n");
    // The first accented letter is one codepoint, the second is an "e" followed by a combining
    // mark and becomes a cluster in column 5. The two wide characters then start at columns 7 and
    // 9, and the emoji at column 12.
    write("caf\xc3\xa9 e\xcc\x81 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x91\x8d ok\r\n");
    write(ESC + "[1;31merror:" + ESC + "[0m " + ESC + "[38;2;10;20;30;48;5;220mx" + ESC + "[m\r\n");
    write("$ ");
    Frame f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::full);
    EXPECT_EQ(f.text(), (std::vector<std::string>{
                            "$ ls....................",
                            "docs  run.sh  notes.txt.",
                            "caf\u00e9 e\u0301 \u4e2d\u6587 \U0001F44D ok.......",
                            "error: x................",
                            "$ ......................",
                            "........................",
                        }));
    expectFrameMatchesTerminal(f);
    const FrameRow& listing = f.rows[1];
    // Bold with colour 34 stays at palette entry 4: the bold attribute does not move it to a
    // brighter entry.
    EXPECT_EQ(listing.cells[0].foreground, builtinPalette[4]);
    EXPECT_TRUE(listing.cells[0].style.has(Style::bold));
    EXPECT_EQ(listing.cells[6].foreground, builtinPalette[2]);
    // "docs" and "run.sh" with two spaces after each take columns 0 to 13, so column 14 is the
    // first letter after the last reset.
    EXPECT_FALSE(listing.cells[14].styled);
    const FrameRow& clusters = f.rows[2];
    EXPECT_EQ(clusters.cells[5].codepoints, 2u);
    EXPECT_EQ(clusters.cells[7].width, WidthKind::wide);
    EXPECT_EQ(clusters.cells[8].width, WidthKind::spacerTail);
    EXPECT_EQ(clusters.cells[12].text, "\U0001F44D");
    EXPECT_EQ(clusters.cells[12].width, WidthKind::wide);
    EXPECT_EQ(f.rows[3].cells[0].foreground, builtinPalette[1]);
    // "error:" and a space fill columns 0 to 6, which puts the "x" with its direct foreground and
    // palette background in column 7.
    EXPECT_EQ(f.rows[3].cells[7].foreground, (ColorRgb{10, 20, 30}));
    EXPECT_EQ(f.rows[3].cells[7].background, builtinPalette[220]);
    EXPECT_EQ(state->cursor().viewportColumn, 2);
    EXPECT_EQ(state->cursor().viewportRow, 4);

    // Typing at the prompt changes one row.
    write("echo hi");
    f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::partial);
    // The cursor stays on row 4 while typing, so no other row is marked.
    EXPECT_EQ(f.dirtyRows(), (std::vector<int>{4}));
    EXPECT_EQ(f.rows[4].text(), "$ echo hi...............");

    // The command's output scrolls the screen: the kept rows move up, the rest is copied.
    write("\r\nhi\r\n$ \r\n\r\n");
    f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::partial);
    expectFrameMatchesTerminal(f);
    // The cursor was on row 4 of 6, so the first line feed reaches the bottom and the next three
    // scroll. The old row 3 is now row 0.
    EXPECT_EQ(f.rows[0].text(), "error: x................");

    // A full-screen program on the alternate screen, then back.
    write(ESC + "[?1049h" + ESC + "[H" + ESC + "[2J" + ESC + "[7m top " + ESC + "[m" + ESC + "[3;5Hmid");
    f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::full);
    expectFrameMatchesTerminal(f);
    EXPECT_EQ(f.rows[0].text(), " top ...................");
    EXPECT_TRUE(f.rows[0].cells[1].style.has(Style::inverse));
    EXPECT_EQ(f.rows[2].text(), "....mid.................");
    write(ESC + "[?1049l");
    f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::full);
    expectFrameMatchesTerminal(f);
    // The main screen has to come back as it was before the switch, including the scrolled
    // position.
    EXPECT_EQ(f.rows[0].text(), "error: x................");

    // A selection over the output, then the user scrolls back.
    select(2, 1, 4, 2);
    f = frame();
    // A selection over two rows runs to the last column of its first row, 23 here, and starts at
    // column 0 of the next.
    EXPECT_EQ(f.rows[1].selection(), "2-23");
    EXPECT_EQ(f.rows[2].selection(), "0-4");
    terminal->screen().pages().scrollToTop();
    f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::full);
    expectFrameMatchesTerminal(f);
    EXPECT_EQ(f.rows[0].text(), "$ ls....................");
    // Three rows have scrolled off, and the cursor is on active row 5. That is row 8 counted from
    // the top, beyond the six rows in view.
    EXPECT_FALSE(state->cursor().inViewport);
}

// Generated output of every kind, written in uneven pieces: after every piece the incrementally
// updated frame equals the terminal's viewport, cell by cell: with the smallest scrollback (the
// oldest pages dropped and their nodes reused all the time) and with no limit.
TEST_F(RenderStateStreamTest, IncrementalFramesAlwaysMatchTheTerminal) {
    using ombry::corpus::Kind;
    // Both loops share one body, so each kind of output runs with both scrollback settings on a
    // terminal of its own.
    for (Kind kind : {Kind::plainAscii, Kind::mixedUtf8, Kind::denseSgr, Kind::redraw,
                      Kind::scrollRegion, Kind::randomBytes})
    for (std::optional<uint64_t> scrollback : {std::optional<uint64_t>{1}, std::optional<uint64_t>{}}) {
        SCOPED_TRACE(std::string(ombry::corpus::kindName(kind)) +
                     (scrollback ? " smallest scrollback" : " unlimited scrollback"));
        start(40, 12, scrollback);
        const std::string output = ombry::corpus::make(kind, 24 * 1024, 7);
        // The generator is made anew with the same value for each combination, so a failing run
        // can be repeated with the same pieces.
        ombry::corpus::Random random(11);
        size_t at = 0;
        int frames = 0;
        while (at < output.size()) {
            // Piece sizes ignore the content, so a cut may fall inside an escape sequence or a
            // UTF-8 character, and the stream has to carry it over to the next write. The minimum
            // keeps the last piece within the output.
            const size_t piece = std::min<size_t>(output.size() - at, 1 + random.below(700));
            write(std::string_view(output).substr(at, piece));
            at += piece;
            const Frame f = frame();
            expectFrameMatchesTerminal(f);
            // A fatal failure in the helper ends only the helper. Without this return the loop
            // would go on and report the same fault for later pieces.
            if (HasFatalFailure()) return;
            ++frames;
        }
        // Guards against a loop that hardly ran: 24 KiB in pieces of about 700 bytes at most gives
        // at least 36 frames.
        EXPECT_GT(frames, 30);
        TearDown();
    }
}

// Sequences that change only what a frame draws around the text still reach the next frame:
// the cursor colour like the other dynamic colours, a prompt mark on the row it marks.
TEST_F(RenderStateStreamTest, CursorColourAndPromptMarksMakeTheFrameDirty) {
    struct Case {
        const char* name;
        std::string bytes;
        RenderDirty level;
        std::vector<int> dirtyRows;
    };
    // The sequences end in either of the two accepted terminators, BEL or ESC and a backslash. The
    // prompt mark lands on row 2 because the two lines written before it leave the cursor there.
    const Case cases[] = {
        {"cursor colour", ESC + "]12;#ff0000" + ESC + "\\", RenderDirty::full, {0, 1, 2, 3}},
        {"cursor colour reset", ESC + "]112" + ESC + "\\", RenderDirty::full, {0, 1, 2, 3}},
        {"foreground", ESC + "]10;#00ff00\a", RenderDirty::full, {0, 1, 2, 3}},
        {"kitty cursor colour", ESC + "]21;cursor=#0000ff" + ESC + "\\", RenderDirty::full,
         {0, 1, 2, 3}},
        {"prompt start", ESC + "]133;A" + ESC + "\\", RenderDirty::partial, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(10, 4);
        write("one\r\ntwo\r\n");
        // Resetting a colour that was never set would change nothing, so this case needs one set
        // before the baseline frame.
        if (c.name == std::string("cursor colour reset")) write(ESC + "]12;#ff0000\a");
        (void)frame();
        // Start from a quiet frame, so that whatever the next one reports comes from the case's
        // bytes alone.
        ASSERT_EQ(frame().dirty, RenderDirty::none);
        write(c.bytes);
        const Frame changed = frame();
        EXPECT_EQ(changed.dirty, c.level);
        EXPECT_EQ(changed.dirtyRows(), c.dirtyRows);
        TearDown();
    }
}

}  // namespace
}  // namespace zaririrovi::testing
