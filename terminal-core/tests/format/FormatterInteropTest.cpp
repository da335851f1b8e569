// Exported content checked against real consumers: VT output replayed into a fresh terminal of
// ours and into libvterm rebuilds the screen; plain output equals tmux's capture-pane of the
// same session; HTML output parses without errors (html5lib) and its text equals the plain
// export.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "page/Page.h"
#include "screen/CursorHyperlink.h"
#include "support/FormatTestSupport.h"
#include "support/StreamCorpus.h"

namespace zaririrovi::testing {
namespace {

// Feeds the same scripted sessions to our terminal and to an outside consumer, then compares what
// both hold. The terminal comparisons go cell by cell and then look at cursor and terminal state,
// while the tmux and HTML comparisons work on text. All tests loop over sessions() at one shared
// screen size, so lines wrap at the same columns on both sides. External programs run through
// runCommand, which hands back their output, with files whose names carry the process id.
constexpr uint16_t cols = 40;
constexpr uint16_t rows = 12;

// Sessions of styled text, wide and combining characters, links and terminal state.
std::vector<std::pair<std::string, std::string>> sessions() {
    using ombry::corpus::Kind;
    // The names are also keys: the tmux test skips "state" and "alternate screen", and the HTML
    // test compares "styled" less strictly, so a rename changes what is checked. The "state"
    // session clears the tab stops and sets new ones at x 4 and 20, designates G1 and shifts back
    // to G0, and leaves a bold green pen at row 4, column 6. The 130 L's fill three rows of 40
    // plus 10 cells, and the 41 M's wrap by a single cell.
    return {
        {"styled",
         "\x1b[1mbold\x1b[0m \x1b[3;4mitalic under\x1b[0m \x1b[7mrev\x1b[27m "
         "\x1b[9mstrike\x1b[0m\r\n\x1b[31mred \x1b[38;5;200mpink \x1b[38;2;1;2;3mrgb"
         "\x1b[0m\r\n\x1b[44m  blue bg  \x1b[0m end\r\n\x1b[2;53mfaint over\x1b[0m"},
        {"wide and combining",
         "\xe4\xb8\x96\xe7\x95\x8c | e\xcc\x81 | \xea\xb0\x80\xeb\x82\x98"
         "\r\n\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89 wide at end "
         "\xe4\xb8\x96\xe4\xb8\x96\xe4\xb8\x96\xe4\xb8\x96\xe4\xb8\x96"},
        {"links",
         "see \x1b]8;;http://example.test/a\x1b\\the page\x1b]8;;\x1b\\ and \x1b]8;id=x;"
         "file:///tmp/f\x1b\\a file\x1b]8;;\x1b\\\r\nplain"},
        {"state",
         "\x1b[?2004h\x1b[?1h\x1b[?25l\x1b[3g\x1b[5G\x1bH\x1b[21G\x1bHtabs\ta\tb"
         "\x1b)0\x0e"
         "lqk\x0f\x1b[=5;1u\x1b[>4;2m\x1b[4;6H\x1b[1;32m"},
        {"long wrapped lines", std::string(130, 'L') + "\r\n" + std::string(41, 'M')},
        {"alternate screen", "main\x1b[?1049h\x1b[2J\x1b[3;3Halt text\x1b[1m"},
        {"dense sgr", ombry::corpus::make(Kind::denseSgr, 6'000)},
        {"plain ascii", ombry::corpus::make(Kind::plainAscii, 6'000)},
        {"long lines", ombry::corpus::make(Kind::longLines, 6'000)},
    };
}

// What a cell shows: its text, its style's value and its link target.
struct CellView {
    // The base codepoint followed by its combining ones, so e with an acute accent is two
    // codepoints. An empty cell leaves it empty, which differs from a written space.
    std::u32string text;
    Style style;
    // Empty when the cell has no link.
    std::string uri;
    bool operator==(const CellView&) const = default;
};

// Resolves style and link ids through the row's own page and keeps the values, so two terminals
// that numbered the same style differently still compare equal.
CellView viewOf(const Screen::RowRef& row, uint16_t x) {
    const Page& page = row.page();
    const Cell& cell = row.cells()[x];
    CellView view;
    if (cell.codepoint() != 0) {
        view.text += cell.codepoint();
        if (cell.content_tag() == ContentTag::textWithGrapheme) {
            for (uint32_t cp : page.grapheme(cell)) view.text += cp;
        }
    }
    // A cell that carries only a background colour stores it in its content, not behind a style
    // id. It is turned into a style here so that it compares equal to a cell whose style has just
    // that background.
    if (cell.content_tag() == ContentTag::backgroundPalette) {
        view.style.set_bg_color(StyleColor::palette(cell.palette_index()));
    } else if (cell.content_tag() == ContentTag::backgroundRgb) {
        view.style.set_bg_color(StyleColor::rgb(cell.red(), cell.green(), cell.blue()));
    } else if (cell.style_id() != 0) {
        view.style = page.style(cell.style_id());
    }
    if (std::optional<uint16_t> id = cell.has_hyperlink() ? page.hyperlinkOf(cell) : std::nullopt) {
        view.uri = page.uri(page.hyperlink(*id));
    }
    return view;
}

// Compares the active rows, then the state that decides how later input would behave. The checks
// are EXPECTs, so one run reports further differences too, labelled with the session name and the
// position.
void expectSameScreen(StreamTerminal& a, StreamTerminal& b, const std::string& name) {
    for (uint16_t y = 0; y < rows; ++y) {
        const Screen::RowRef ra = a.screen().activeRow(y);
        const Screen::RowRef rb = b.screen().activeRow(y);
        for (uint16_t x = 0; x < cols; ++x) {
            const CellView va = viewOf(ra, x);
            const CellView vb = viewOf(rb, x);
            EXPECT_TRUE(va.text == vb.text) << name << " text at " << x << "," << y;
            EXPECT_TRUE(va.style == vb.style) << name << " style at " << x << "," << y;
            EXPECT_EQ(va.uri, vb.uri) << name << " link at " << x << "," << y;
        }
    }
    // Equal coordinates are not enough: with pendingWrap set, the cursor sits on the last column
    // but the next character goes to the following row.
    const ScreenCursor& ca = a.cursor();
    const ScreenCursor& cb = b.cursor();
    EXPECT_EQ(ca.x, cb.x) << name;
    EXPECT_EQ(ca.y, cb.y) << name;
    EXPECT_EQ(ca.pendingWrap, cb.pendingWrap) << name;
    EXPECT_TRUE(ca.style == cb.style) << name;
    // Only whether a link is open at the cursor is compared, not its target.
    EXPECT_EQ(ca.hyperlink != nullptr, cb.hyperlink != nullptr) << name;
    EXPECT_EQ(a.terminal.modes.values, b.terminal.modes.values) << name;
    // Goes through all columns, so a stop that the replay failed to clear shows up as well as one
    // it failed to set.
    for (uint16_t x = 0; x < cols; ++x) {
        EXPECT_EQ(a.terminal.tabstops.isSet(x), b.terminal.tabstops.isSet(x))
            << name << " tab " << x;
    }
    // The slots and the active one are checked separately, because a designated G1 changes nothing
    // on screen while G0 is in use.
    EXPECT_TRUE(a.screen().charsets.slots == b.screen().charsets.slots) << name;
    EXPECT_EQ(a.screen().charsets.gl, b.screen().charsets.gl) << name;
    // Each terminal is read at its own stack index, so only the current entries have to agree, not
    // the depth or the entries below.
    EXPECT_EQ(a.screen().kittyKeyboardStack[a.screen().kittyKeyboardIndex],
              b.screen().kittyKeyboardStack[b.screen().kittyKeyboardIndex])
        << name;
    EXPECT_EQ(a.terminal.inputReporting.modifyOtherKeysLevel2,
              b.terminal.inputReporting.modifyOtherKeysLevel2)
        << name;
}

// Unwrap and trim are both off. Trimmed trailing spaces would come back as empty cells, which
// viewOf tells apart from written ones. The libvterm test uses the same mask with the lowest bit
// cleared.
const ExportOptions fullVt{FormatKind::vt, false, false, 0xFFF, {}};

// Checks two things: the replayed screen equals the original, and exporting it again is a fixed
// point. The second also notices differences in exported state that expectSameScreen does not look
// at.
TEST(FormatterInteropTest, VtReplayRebuildsTheScreen) {
    for (const auto& [name, input] : sessions()) {
        StreamTerminal original(cols, rows);
        original.feed(input);
        const std::string vt = exportTerminal(original.terminal, fullVt);
        StreamTerminal replay(cols, rows);
        replay.feed(vt);
        expectSameScreen(original, replay, name);
        // Replaying the replay's own export gives the same bytes.
        EXPECT_EQ(exportTerminal(replay.terminal, fullVt), vt) << name;
    }
}

// libvterm's view of a cell: the first codepoint and the SGR attributes it tracks.
std::string vtermCell(VTermScreen* screen, int y, int x) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{y, x}, &cell);
    // The result is a compact key that reads well in a failure message: a bold h in palette colour
    // 1 gives "104bf1", and an r in rgb 1, 2, 3 gives "114F1,2,3". The background is not part of
    // it, and all underline styles count as one.
    std::string out = std::to_string(cell.chars[0]);
    if (cell.chars[0] == 0) return out;  // libvterm keeps a pen on erased cells; we keep none
    out += cell.attrs.bold ? "b" : "";
    out += cell.attrs.italic ? "i" : "";
    out += cell.attrs.underline ? "u" : "";
    out += cell.attrs.reverse ? "r" : "";
    out += cell.attrs.strike ? "s" : "";
    if (VTERM_COLOR_IS_INDEXED(&cell.fg)) out += "f" + std::to_string(cell.fg.indexed.idx);
    // libvterm keeps its default foreground as an RGB value with a flag, so without the second
    // test unstyled text would look explicitly coloured.
    if (VTERM_COLOR_IS_RGB(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
        out += "F" + std::to_string(cell.fg.rgb.red) + "," + std::to_string(cell.fg.rgb.green) +
               "," + std::to_string(cell.fg.rgb.blue);
    }
    return out;
}

// Both sides are libvterm: one instance reads the session itself, the other our export of it.
// Differences between libvterm and our own terminal therefore matter only where they affect the
// export.
TEST(FormatterInteropTest, VtReplayIntoLibvtermMatchesTheSource) {
    for (const auto& [name, input] : sessions()) {
        StreamTerminal original(cols, rows);
        original.feed(input);
        // Whole active area, without the palette (libvterm keeps its own).
        const std::string vt = exportTerminal(
            original.terminal, ExportOptions{FormatKind::vt, false, false, 0xFFE, {}});
        // libvterm takes rows first, the reverse of StreamTerminal. UTF-8 mode and the screen
        // reset have to come before the first input, or multi-byte characters would be read byte
        // by byte.
        VTerm* reference = vterm_new(rows, cols);
        vterm_set_utf8(reference, 1);
        VTermScreen* referenceScreen = vterm_obtain_screen(reference);
        vterm_screen_reset(referenceScreen, 1);
        VTerm* source = vterm_new(rows, cols);
        vterm_set_utf8(source, 1);
        VTermScreen* sourceScreen = vterm_obtain_screen(source);
        vterm_screen_reset(sourceScreen, 1);
        vterm_input_write(reference, vt.data(), vt.size());
        vterm_input_write(source, input.data(), input.size());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                EXPECT_EQ(vtermCell(referenceScreen, y, x), vtermCell(sourceScreen, y, x))
                    << name << " at " << x << "," << y;
            }
        }
        // The cursor position comes from libvterm's state layer, not from the screen layer that
        // supplied the cells.
        VTermPos a;
        VTermPos b;
        vterm_state_get_cursorpos(vterm_obtain_state(reference), &a);
        vterm_state_get_cursorpos(vterm_obtain_state(source), &b);
        EXPECT_EQ(a.row, b.row) << name;
        EXPECT_EQ(a.col, b.col) << name;
        vterm_free(reference);
        vterm_free(source);
    }
}

// Collects standard output until the command closes it, then waits for it to exit. The exit status
// is dropped, so callers add 2>&1 and recognise a failure by its text. A pipe that cannot be
// opened gives an empty string.
std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// Lines without trailing blanks, trailing empty lines dropped.
std::string normalised(const std::string& text) {
    std::string out;
    size_t start = 0;
    // The bound includes text.size() so that a last line without a newline, or an empty text,
    // still yields a line. For "a", two spaces and two newlines, the loop writes "a" and two empty
    // lines, and the final trimming leaves "a" with one newline.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
        start = end + 1;
    }
    while (out.size() >= 2 && out.ends_with("\n\n")) out.pop_back();
    return out;
}

// The process id keeps test runs that happen at the same time from overwriting each other's files.
std::string temporaryPath(const std::string& name) {
    const char* runtime = std::getenv("TMPDIR");
    return std::string(runtime != nullptr ? runtime : "/tmp") + "/ombry-format-" +
           std::to_string(getpid()) + "-" + name;
}

TEST(FormatterInteropTest, PlainExportEqualsTmuxCapture) {
    // Numbers the sockets and, at the end, proves that at least one session was really compared.
    int compared = 0;
    for (const auto& [name, input] : sessions()) {
        if (name == "state" || name == "alternate screen") continue;  // not content sessions
        // A server per session: one still winding down after kill-server refuses a new session.
        const std::string socket =
            "ombry-format-" + std::to_string(getpid()) + "-" + std::to_string(compared);
        const std::string file = temporaryPath("session");
        std::ofstream(file, std::ios::binary) << input;
        const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
        // The pane signals once cat has written everything; a slow machine may take seconds.
        const std::string signal = "tmux -L " + socket + " wait-for -S written";
        // Raw mode stops the pane's tty from rewriting the line ends that cat prints. The sleep
        // keeps the pane alive for capturing after cat is done. A successful detached start prints
        // nothing, so any output here is an error message.
        const std::string created =
            runCommand(tmux + "new-session -d -x " + std::to_string(cols) + " -y " +
                       std::to_string(rows) + " \"stty raw -echo; cat " + file + "; " + signal +
                       "; sleep 60\" 2>&1");
        ASSERT_EQ(created, "") << name;
        // tmux remembers a signal sent before anyone waits, so it does not matter which side gets
        // there first. The timeout bounds the wait if the signal never comes.
        runCommand("timeout 60 " + tmux + "wait-for written 2>&1");
        // tmux may still be parsing the last bytes: wait until two captures in a row agree.
        std::string captured;
        std::string previous;
        // Polls for at most about ten seconds, 100 times 0.1 s. An empty capture is not accepted
        // as settled, since two of them in a row would agree before anything was drawn.
        for (int attempt = 0; attempt < 100; ++attempt) {
            usleep(100'000);
            // The -J flag joins wrapped lines, and the range runs from the start of the history to
            // the end of the visible screen. The export below uses unwrap to match.
            captured = runCommand(tmux + "capture-pane -p -J -S - -E - 2>&1");
            if (attempt >= 1 && captured == previous && !captured.empty()) break;
            previous = captured;
        }
        runCommand(tmux + "kill-server 2>&1");
        std::remove(file.c_str());
        StreamTerminal ours(cols, rows, heapAllocator(), pageAllocator(), 10'000'000);
        ours.feed(input);
        const std::string plain =
            exportTerminal(ours.terminal, ExportOptions{FormatKind::plain, true, true, 0, {}});
        // Guards against a comparison of two nearly empty texts, which would pass without showing
        // anything.
        EXPECT_GT(plain.size(), 20u) << name;
        EXPECT_EQ(normalised(plain), normalised(captured)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(FormatterInteropTest, HtmlParsesAndCarriesThePlainText) {
    // One script serves all sessions. Strict mode raises an exception on the first parse error,
    // and reading as ASCII fails on any byte above 0x7F, so the export must write such characters
    // as references. The traceback then lands in the captured output and breaks the comparison.
    const std::string script = temporaryPath("parse.py");
    std::ofstream(script) << R"(import sys, html5lib
parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
fragment = parser.parseFragment(open(sys.argv[1], encoding='ascii').read())
sys.stdout.write(''.join(fragment.itertext()))
)";
    for (const auto& [name, input] : sessions()) {
        StreamTerminal t(cols, rows);
        t.feed(input);
        // Unwrap and trim are off here and in the plain export below, so both carry the same line
        // breaks and trailing spaces.
        const std::string html =
            exportTerminal(t.terminal, ExportOptions{FormatKind::html, false, false, 0, {}});
        const std::string file = temporaryPath("export.html");
        std::ofstream(file, std::ios::binary) << html;
        const std::string parsed = runCommand("/usr/bin/python3 " + script + " " + file + " 2>&1");
        std::remove(file.c_str());
        // HTML writes a styled empty cell as a space, which plain text leaves out.
        std::string plain =
            exportTerminal(t.terminal, ExportOptions{FormatKind::plain, false, false, 0, {}});
        if (name == "styled") {
            EXPECT_EQ(normalised(parsed), normalised(plain)) << name;
        } else {
            // Outside the styled session the text has to match byte for byte, including blanks at
            // line ends.
            EXPECT_EQ(parsed, plain) << name;
        }
    }
    std::remove(script.c_str());
}

}  // namespace
}  // namespace zaririrovi::testing
