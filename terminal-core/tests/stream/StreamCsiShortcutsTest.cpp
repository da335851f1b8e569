// The stream handler's CSI shortcuts (plain SGR, CUP, the cursor motions, EL, ED) against the
// decoded path: on a table of sequences, through csiDispatch and through the entry of the
// stream's short sequences, all leave the terminal in the same state; and so do runs of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CsiTestSupport.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// What a CSI sequence can change here: every cell and row word of the active area (text, style,
// width, wrap and dirty flags), and the cursor's position, pending wrap and style.
struct State {
    std::vector<uint64_t> cells;
    std::vector<uint64_t> rows;
    uint16_t x, y;
    bool pendingWrap;
    Style style;

    bool operator==(const State&) const = default;
};

State stateOf(StreamTerminal& t) {
    State s{};
    for (uint16_t y = 0; y < t.terminal.rows(); ++y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        for (uint16_t x = 0; x < t.terminal.cols(); ++x) s.cells.push_back(ref.cells()[x].raw);
        s.rows.push_back(ref.row().raw);
    }
    const ScreenCursor& cursor = t.cursor();
    s.x = cursor.x;
    s.y = cursor.y;
    s.pendingWrap = cursor.pendingWrap;
    s.style = cursor.style;
    return s;
}

// A screen with text, wide characters, protected cells (SPA/EPA, then DECSCA: the DEC form is
// the one in force, which only a selective erase respects), a wrapped row, colours and the
// cursor inside the text.
void prepare(StreamTerminal& t) {
    t.feed("\x1b[1;31mred bold\x1b[0m plain \xe4\xb8\xad\xe6\x96\x87 wide");
    t.feed(" \x1bViso\x1bW \x1b[1\"qdec\x1b[0\"q end\r\n");
    t.feed("\x1b[44m");
    for (int i = 0; i < 25; ++i) t.feed("wrapping ");  // past the end of the row
    t.feed("\x1b[0m\r\n\x1b[4;3H\x1b[7mXY\x1b[2;12H");
}

TEST(StreamCsiShortcutsTest, ShortcutsAndTheDecodedPathLeaveTheSameState) {
    const char* const sequences[] = {
        // SGR: every form the shortcut takes, colons included.
        "m", "0m", "1m", "1;31m", "38;5;100m", "48;2;1;2;3m", "38:2::1:2:3m", "4:3m", "58;5;9m",
        "1;2;3;4;5;7;8;9m", "22;23;24;27;28;29m", "90;107m", "39;49m", "65535m", "7m",
        // CUP and HVP: no, one and two parameters, zeros, far outside the screen.
        "H", "f", "5H", "5;10H", ";7H", "7;H", "0;0H", "0H", "24;80H", "30;100f", "65535;65535H",
        "3;40f",
        // EL: the three modes, with and without the parameter.
        "K", "0K", "1K", "2K",
        // ED: every mode it knows, with and without the parameter.
        "J", "0J", "1J", "2J", "3J", "22J",
        // The cursor motions: no parameter, 0, 1, a few, past the screen's edge, the largest.
        "A", "0A", "1A", "3A", "65535A", ";A", "B", "0B", "2B", "40B", "C", "0C", "5C", "200C",
        "D", "0D", "4D", "65535D", "E", "0E", "2E", "9E", "F", "0F", "1F", "9F", "G", "0G", "7G",
        "300G", "d", "0d", "4d", "99d", "Z", "0Z", "2Z", "65535Z",
        // What the shortcuts leave to the decoder: the same finals in other forms.
        "1;2;3H", "2:3H", "3K", "1;2K", "2:1K", "?1K", "?2K", "?0K", " K", ">m", "?5m", " m",
        "$H", "4J", "21J", "1;2J", "2:J", "?2J", "?J", " J", "1;2A", "2:3A", "3:A", " A", "?5A",
        ">B", "1;1C", "!D", "2;2E", "1;2F", "?G", "1:2d", "$Z", "1;2Z",
    };
    // The cursor at rest, on a wide character's second half, at the right margin with a wrap
    // pending and at the end of the wrapped row.
    const char* const starts[] = {"", "\x1b[1;24H", "\x1b[1;80Hx", "\x1b[2;80H", "\x1b[3;1H"};
    for (const char* start : starts) {
        for (const char* body : sequences) {
            SCOPED_TRACE(::testing::PrintToString(std::string(start) + "  " + body));
            const std::optional<CsiSequence> csi = collectCsi(body);
            ASSERT_TRUE(csi.has_value());
            StreamTerminal shortcut(80, 6);
            StreamTerminal decoded(80, 6);
            // The entry of the stream's short sequences, for those without intermediates or
            // colons (the others through csiDispatch again).
            StreamTerminal plain(80, 6);
            for (StreamTerminal* t : {&shortcut, &decoded, &plain}) {
                prepare(*t);
                t->feed(start);
            }
            ASSERT_EQ(stateOf(shortcut), stateOf(decoded));
            shortcut.handler().csiDispatch(*csi);
            decoded.handler().csiDispatchDecoded(*csi);
            if (csi->intermediateCount == 0 && !csi->parameters.anyColon()) {
                plain.handler().plainCsiDispatch(csi->finalByte, csi->parameters);
            } else {
                plain.handler().csiDispatch(*csi);
            }
            EXPECT_EQ(stateOf(shortcut), stateOf(decoded));
            EXPECT_EQ(stateOf(plain), stateOf(decoded));
            // Printing afterwards shows the cursor style and position the sequence left.
            for (StreamTerminal* t : {&shortcut, &decoded, &plain}) t->feed("Z");
            EXPECT_EQ(stateOf(shortcut), stateOf(decoded));
            EXPECT_EQ(stateOf(plain), stateOf(decoded));
        }
    }
}

// Every active row clean, as after a frame was drawn: what a sequence marks dirty shows.
void clearDirtyRows(StreamTerminal& t) {
    for (uint16_t y = 0; y < t.terminal.rows(); ++y) t.screen().activeRow(y).row().set_dirty(false);
}

// The bodies of a run of well-formed CSIs ("\x1b[3A\x1b[2;5H" gives "3A", "2;5H").
std::vector<std::string> bodiesOf(const std::string& run) {
    std::vector<std::string> bodies;
    for (size_t at = run.find("\x1b["); at != std::string::npos;) {
        const size_t next = run.find("\x1b[", at + 2);
        bodies.push_back(run.substr(at + 2, next == std::string::npos ? next : next - at - 2));
        at = next;
    }
    return bodies;
}

// Runs of short sequences, which the stream takes in one loop straight to the shortcuts, leave
// the state that the decoded path leaves one sequence at a time, and that feeding them one byte
// per write leaves (the parser's steps), at the screen's edges, in scroll regions and margins,
// in origin mode and with the cursor on a wide character.
TEST(StreamCsiShortcutsTest, RunsLeaveTheStateOfOneSequenceAtATime) {
    const std::string runs[] = {
        "\x1b[5;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[7G\x1b[2Z",
        "\x1b[80G\x1b[5C\x1b[99B\x1b[65535A\x1b[0;0H\x1b[65535;65535H\x1b[1D\x1b[9E",
        "\x1b[2;5H\x1b[0K\x1b[1K\x1b[3;1H\x1b[2K\x1b[0J\x1b[4;4H\x1b[1J",
        "\x1b[1;31m\x1b[2;3H\x1b[0m\x1b[4B\x1b[38;5;100m\x1b[1E\x1b[2F\x1b[3d\x1b[6;80f",
        "\x1b[1;24H\x1b[1C\x1b[2D\x1b[1;23H\x1b[2K\x1b[2;1H\x1b[3Z",
        "\x1b[6;1H\x1b[1B\x1b[80C\x1b[1A\x1b[1;1H\x1b[1A\x1b[1D\x1b[0Z",
    };
    // At rest; with a wrap pending at the last column; on the last row; in a scroll region; in
    // origin mode within it; with left and right margins in origin mode; on a wide character's
    // second half.
    const char* const starts[] = {
        "",
        "\x1b[1;80Hx",
        "\x1b[6;1H",
        "\x1b[2;4r\x1b[3;5H",
        "\x1b[2;4r\x1b[?6h\x1b[2;2H",
        "\x1b[?69h\x1b[5;60s\x1b[?6h\x1b[2;3H",
        "\x1b[1;24H",
    };
    for (const char* start : starts) {
        for (const std::string& run : runs) {
            SCOPED_TRACE(::testing::PrintToString(std::string(start) + "  " + run));
            // Controls after the run, so that the short scan has the bytes it reads.
            const std::string padding(40, '\a');
            const std::string input = run + padding;
            StreamTerminal whole(80, 6);
            StreamTerminal bytewise(80, 6);
            StreamTerminal decoded(80, 6);
            for (StreamTerminal* t : {&whole, &bytewise, &decoded}) {
                prepare(*t);
                t->feed(start);
                clearDirtyRows(*t);
            }
            whole.feed(input);
            for (char byte : input) bytewise.feed(std::string_view(&byte, 1));
            for (const std::string& body : bodiesOf(run)) {
                const std::optional<CsiSequence> csi = collectCsi(body);
                ASSERT_TRUE(csi.has_value());
                decoded.handler().csiDispatchDecoded(*csi);
            }
            decoded.feed(padding);
            EXPECT_EQ(stateOf(whole), stateOf(decoded));
            EXPECT_EQ(stateOf(bytewise), stateOf(decoded));
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
