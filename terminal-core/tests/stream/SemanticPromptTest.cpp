// OSC 133 marks carried out on a real terminal: cursor, rows, cells, prompt settings and the
// records the host receives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/FailingAllocator.h"
#include "support/LogCapture.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// One record from the host callback, with its strings copied so that it can be compared after the
// callback has returned. The kinds used here are 1 prompt, 2 input, 3 output and 4 command end.
struct Event {
    uint32_t kind = 0;
    uint32_t promptKind = 0;
    std::optional<int32_t> exitStatus;
    std::string commandLine;
    std::string errorText;

    // Compares all five fields, so an event that carries a value its kind should not have is a
    // mismatch too.
    friend bool operator==(const Event&, const Event&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& e) {
        out << "{kind " << e.kind << " prompt " << e.promptKind << " status ";
        if (e.exitStatus) {
            out << *e.exitStatus;
        } else {
            out << "none";
        }
        return out << " cmdline '" << e.commandLine << "' err '" << e.errorText << "'}";
    }
};

// A terminal whose semantic-prompt slot records every event.
struct PromptTerminal : StreamTerminal {
    // Filled in the order the callback runs; the tests compare that order as well as the contents.
    std::vector<Event> marks;

    explicit PromptTerminal(uint16_t cols = 20, uint16_t rows = 6,
                            Allocator& general = heapAllocator(),
                            Allocator& pages = pageAllocator(),
                            std::optional<uint64_t> scrollbackBytes = 10'000)
        : StreamTerminal(cols, rows, general, pages, scrollbackBytes) {
        // The lambda captures this, so the terminal must stay at its address for as long as the
        // slot is set.
        handler().host.semanticPromptReport = [this](const SemanticPromptRecord& r) {
            Event e{static_cast<uint32_t>(r.kind), r.promptKind, std::nullopt,
                    std::string(r.commandLine), std::string(r.errorText)};
            // The status is taken over only when the record says it is present, which keeps "no
            // status" apart from a status of 0.
            if (r.exitStatusPresent) e.exitStatus = r.exitStatus;
            marks.push_back(e);
        };
    }

    PromptKind marker(uint16_t y) { return screen().activeRow(y).row().prompt_kind(); }
    // The semantic content of cells [0, count) of row y: 'o' output, 'i' input, 'p' prompt.
    std::string contents(uint16_t y, uint16_t count) {
        std::string out;
        const Cell* cells = screen().activeRow(y).cells();
        // The enum value is used as an index: 0 output, 1 input, 2 prompt, and a value of 3 shows
        // up as a question mark in the compared string.
        for (uint16_t x = 0; x < count; ++x) out += "oip?"[static_cast<int>(cells[x].semantic_content())];
        return out;
    }
};

TEST(SemanticPromptMarks, NewLinesAndRowMarkers) {
    struct Case {
        const char* name;
        std::string bytes;
        uint16_t cursorX, cursorY;
        PromptKind row0, row1;
    };
    const Case cases[] = {
        {"prompt after text starts a line", "abc\x1b]133;A\x07", 0, 1, PromptKind::none,
         PromptKind::prompt},
        {"secondary prompt marks a continuation", "abc\x1b]133;A;k=s\x07", 0, 1,
         PromptKind::none, PromptKind::promptContinuation},
        {"continuation kind c", "\x1b]133;N;k=c\x07", 0, 0, PromptKind::promptContinuation,
         PromptKind::none},
        {"prompt at column 0 stays", "\x1b]133;A\x07", 0, 0, PromptKind::prompt, PromptKind::none},
        {"prompt_start never moves", "ab\x1b]133;P\x07", 2, 0, PromptKind::prompt,
         PromptKind::none},
        {"ConEmu 9;12 is a new prompt", "ab\x1b]9;12\x07", 0, 1, PromptKind::none,
         PromptKind::prompt},
        {"fresh line twice moves once", "ab\x1b]133;L\x07\x1b]133;L\x07", 0, 1, PromptKind::none,
         PromptKind::none},
        {"Lx is no mark", "ab\x1b]133;Lx\x07", 2, 0, PromptKind::none, PromptKind::none},
        {"output at column 0 clears the marker", "\x1b]133;A\x07\x1b]133;C\x07", 0, 0,
         PromptKind::none, PromptKind::none},
        {"output after text keeps the marker", "\x1b]133;A\x07$ \x1b]133;C\x07", 2, 0,
         PromptKind::prompt, PromptKind::none},
        // A cursor at the left margin, or left of it at column 0, is at its line's start.
        {"at the left margin", "\x1b[?69h\x1b[5;10s\x1b[5G\x1b]133;A\x07", 4, 0,
         PromptKind::prompt, PromptKind::none},
        {"left of the margin at column 0", "\x1b[?69h\x1b[5;10s\x1b[1G\x1b]133;A\x07", 0, 0,
         PromptKind::prompt, PromptKind::none},
        {"left of the margin past column 0", "\x1b[?69h\x1b[5;10s\x1b[3G\x1b]133;A\x07", 0, 1,
         PromptKind::none, PromptKind::prompt},
    };
    // In the margin cases CSI 5;10 s puts the left margin at 0-based column 4. From column 4 or
    // column 0 the prompt stays on its row, but from column 2 it moves down, and it lands at
    // column 0, not at the margin.
    for (const Case& c : cases) {
        PromptTerminal t;
        t.feed(c.bytes);
        EXPECT_EQ(t.cursor().x, c.cursorX) << c.name;
        EXPECT_EQ(t.cursor().y, c.cursorY) << c.name;
        EXPECT_EQ(t.marker(0), c.row0) << c.name;
        EXPECT_EQ(t.marker(1), c.row1) << c.name;
        // The flag stays 0 even for Lx: an unknown mark is ignored and does not count as a handler
        // error.
        EXPECT_EQ(t.handler().errorFlag, 0) << c.name;
    }
}

TEST(SemanticPromptMarks, FreshLineAfterAPendingWrap) {
    PromptTerminal t(4, 3);
    t.feed("abcd");
    // Four letters fill the 4 columns, so the cursor waits at the last column with its wrap still
    // due. The case depends on that state, hence the ASSERT.
    ASSERT_TRUE(t.cursor().pendingWrap);
    t.feed("\x1b]133;A\x07$");
    EXPECT_EQ(t.row(0), "abcd");
    EXPECT_EQ(t.row(1), "$...");  // one new line, not a wrap and then another
    // The row was ended by the mark and not by text running over, so it must not be joined with
    // the next one as a single wrapped line.
    EXPECT_FALSE(t.screen().activeRow(0).row().soft_wrapped());
    EXPECT_EQ(t.marker(1), PromptKind::prompt);
}

TEST(SemanticPromptMarks, CellsTakeTheCursorsContent) {
    PromptTerminal t;
    // Marks switch the content that later cells receive: A makes "$ " prompt, B makes "ls" input,
    // C makes "out" output. After I, "abc" is input and the line break returns the cursor to
    // output for "xyz". The literal is split before "abc" because a, b and c are hex digits and
    // would extend \x07.
    t.feed("\x1b]133;A\x07$ \x1b]133;B\x07ls\x1b]133;C;cmdline=ls\x07\r\nout\r\n"
           "\x1b]133;D;0\x07\x1b]133;A\x07> \x1b]133;I\x07" "abc\r\nxyz");
    EXPECT_EQ(t.contents(0, 4), "ppii");
    EXPECT_EQ(t.contents(1, 3), "ooo");
    EXPECT_EQ(t.contents(2, 4), "ppii");
    EXPECT_EQ(t.contents(3, 3), "ooo");  // input until the end of the line ends with it
    EXPECT_TRUE(t.screen().promptSeen);
    EXPECT_EQ(t.marker(0), PromptKind::prompt);
    EXPECT_EQ(t.marker(1), PromptKind::none);
    EXPECT_EQ(t.marker(2), PromptKind::prompt);
}

TEST(SemanticPromptMarks, PromptOptionsStoreRedrawAndClickMode) {
    struct Case {
        const char* mark;
        PromptRedraw redraw;
        PromptClickMode click;
    };
    const PromptRedraw start = PromptRedraw::none;
    // A valid click_events wins over cl wherever it stands; click_events=3 is not valid, so cl=v
    // counts. The first redraw decides even when its value is unknown: redraw=x followed by
    // redraw=last leaves the start value.
    const Case cases[] = {
        {"A;redraw=last;cl=m;click_events=1", PromptRedraw::lastLine,
         {PromptClickSource::clickEvents, 0}},
        {"N;redraw=1;click_events=2", PromptRedraw::full, {PromptClickSource::clickEvents, 1}},
        {"A;redraw=0;click_events=3;cl=v", PromptRedraw::none, {PromptClickSource::cl, 2}},
        {"A;redraw=x;cl=w;redraw=last", start, {PromptClickSource::cl, 3}},
        {"A;cl=line", start, {PromptClickSource::cl, 0}},
        {"A;cl=z;click_events", start, {}},
        {"P;redraw=last;cl=m", start, {}},  // only A and N read the options
    };
    for (const Case& c : cases) {
        PromptTerminal t;
        // Sets a known start value, so an option that was not applied can be told from one that
        // was.
        t.terminal.inputReporting.promptRedraw = start;
        t.feed(std::string("\x1b]133;") + c.mark + "\x07");
        EXPECT_EQ(t.terminal.inputReporting.promptRedraw, c.redraw) << c.mark;
        EXPECT_EQ(t.screen().promptClickMode, c.click) << c.mark;
    }
    PromptTerminal t;
    // ESC c is written as two literals because c is a hex digit and would become part of the
    // escape.
    t.feed("\x1b]133;A;cl=m\x07\x1b" "c");
    EXPECT_EQ(t.screen().promptClickMode, PromptClickMode{}) << "a full reset forgets it";
}

// These builders fill just the fields their kind carries and leave the rest at defaults. The
// prompt kinds in the cases are 0 for the default, 1 for k=r, 2 for k=c and 3 for k=s.
Event prompt(uint32_t kind) { return Event{1, kind, std::nullopt, "", ""}; }
Event input() { return Event{2, 0, std::nullopt, "", ""}; }
Event output(std::string line = "") { return Event{3, 0, std::nullopt, std::move(line), ""}; }
Event ended(std::optional<int32_t> status, std::string error = "") {
    return Event{4, 0, status, "", std::move(error)};
}

// A malformed option costs its value and not the event: k=x falls back to 0, and a command line
// that cannot be decoded arrives empty. 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32
// bits, so it is reported as no status instead.
TEST(SemanticPromptEvents, RecordsByAction) {
    struct Case {
        const char* mark;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"L", {}},
        {"A", {prompt(0)}},
        {"A;k=s", {prompt(3)}},
        {"N;k=r", {prompt(1)}},
        {"P;k=c;aid=4", {prompt(2)}},
        {"A;k=x", {prompt(0)}},
        {"B", {input()}},
        {"I", {input()}},
        {"C", {output()}},
        {"C;cmdline=$'ls\\n'", {output("ls\n")}},
        {"C;cmdline='a\\b'", {output()}},
        {"C;cmdline_url=ls%20-l", {output("ls -l")}},
        {"C;cmdline_url=x;cmdline=y", {output("y")}},
        {"D", {ended(std::nullopt)}},
        {"D;127", {ended(127)}},
        {"D;-1", {ended(-1)}},
        {"D;+5", {ended(5)}},
        {"D;abc", {ended(std::nullopt)}},
        {"D;0;err=SIGINT", {ended(0, "SIGINT")}},
        {"D;4294967297", {ended(std::nullopt)}},
    };
    for (const Case& c : cases) {
        PromptTerminal t;
        t.feed(std::string("\x1b]133;") + c.mark + "\x1b\\");
        EXPECT_EQ(t.marks, c.events) << c.mark;
    }
}

TEST(SemanticPromptEvents, CommandLinesStayData) {
    PromptTerminal t;
    // The terminal receives a backslash and an e, and decoding turns them into ESC. Fed back into
    // the stream, the result would colour the cursor red, erase "keep" and move home; the checks
    // below look for each of these.
    t.feed("keep\r\n\x1b]133;C;cmdline=$'\\e[31mred\\e[2J\\e[H'\x07");
    ASSERT_EQ(t.marks.size(), 1u);
    EXPECT_EQ(t.marks[0].commandLine, "\x1b[31mred\x1b[2J\x1b[H");
    // Nothing of it reached the screen.
    EXPECT_EQ(t.cursor().style, Style{});
    EXPECT_EQ(t.cursor().y, 1);
    EXPECT_EQ(t.row(0).substr(0, 5), "keep.");
    EXPECT_EQ(t.row(1), std::string(20, '.'));
}

TEST(SemanticPromptEvents, CommandLineWithoutMemory) {
    FailingAllocator general(heapAllocator());
    LogCapture log;
    {
        PromptTerminal t(20, 6, general);
        // Memory fails only after the terminal has been built, so the command line is the
        // allocation that is hit. The event is still sent, without its text.
        general.failAll(true);
        t.feed("\x1b]133;C;cmdline=ls\x07");
        general.failAll(false);
        ASSERT_EQ(t.marks.size(), 1u);
        EXPECT_EQ(t.marks[0], output());
        EXPECT_TRUE(log.has("stream_terminal",
                            "error allocating semantic prompt command line err=error.OutOfMemory"));
        EXPECT_EQ(t.handler().errorFlag, 0);
        // With memory again the line arrives and its buffer is given back.
        t.feed("\x1b]133;C;cmdline=ls\x07");
        ASSERT_EQ(t.marks.size(), 2u);
        EXPECT_EQ(t.marks[1].commandLine, "ls");
    }
    // Checked after the inner scope because the terminal frees its own memory when it is
    // destroyed; the allocator is declared outside so that it outlives the terminal.
    EXPECT_EQ(general.liveBytes(), 0u);
    EXPECT_EQ(general.mismatchedFrees(), 0u);
}

TEST(SemanticPromptEvents, FailedLineFeedSendsNothing) {
    FailingAllocator pages(pageAllocator());
    LogCapture log;
    // Only the page allocator fails; the general one is the ordinary heap, so the error comes from
    // the page list and not from handling the mark.
    PromptTerminal t(4, 2, heapAllocator(), pages, std::nullopt);
    pages.failAll(true);
    // Each prompt scrolls one row into history; once the page list needs a page it cannot have,
    // the fresh line fails.
    size_t sent = 0;
    // The increment runs after the failing feed too, so sent includes it, which is why one event
    // fewer is expected. The bound ends the loop if no failure comes, and the ASSERT on the flag
    // then reports it.
    for (int i = 0; i < 100000 && t.handler().errorFlag == 0; ++i, ++sent) {
        t.feed("x\x1b]133;A\x07");
    }
    pages.failAll(false);
    ASSERT_EQ(t.handler().errorFlag, 1);
    EXPECT_EQ(t.marks.size(), sent - 1);  // the failed prompt told the host nothing
    EXPECT_TRUE(log.has("stream_terminal",
                        "error handling VT action action=.semantic_prompt err=error.OutOfMemory"));
}

}  // namespace
}  // namespace zaririrovi::testing

namespace zaririrovi::testing {
namespace {

// Marks with random options mixed into random text, margins and cursor moves: the terminal
// stays consistent and every event carries what its kind allows.
TEST(SemanticPromptHostile, RandomMarksAmongText) {
    // Pieces are joined with no regard for grammar, so marks may lack a terminator, be cut off by
    // the next ESC or be cancelled by \x18. The list also holds a double-width character, margins,
    // screen switches and a full reset.
    const std::vector<std::string> pieces = {
        "\x1b]133;A", "\x1b]133;N", "\x1b]133;P", "\x1b]133;B", "\x1b]133;I", "\x1b]133;C",
        "\x1b]133;D", "\x1b]133;L", "\x1b]133;", "\x1b]133;Q", "\x1b]9;12",
        ";k=c", ";k=s", ";k=", ";redraw=last", ";click_events=2", ";cl=v", ";err=x",
        ";cmdline=$'a\\nb'", ";cmdline='x", ";cmdline_url=%4", ";cmdline_url=%41%", ";-7",
        ";2147483648", ";", "=", "\\", "%", "'", "$'",
        "\x07", "\x1b\\", "\x18", "abc", "\xe4\xb8\x80", "\r", "\n", "\x1b[?69h",
        "\x1b[3;6s", "\x1b[2;4r", "\x1b[r", "\x1b[H", "\x1b[5G", "\x1b[9;9H", "\x1b[?1049h",
        "\x1b[?1049l", "\x1b" "c", "\x1b[2J",
    };
    std::mt19937 random(1234);
    // The output of the distributions is left to the standard library, so the same seed may
    // produce other inputs on another platform.
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 60; ++round) {
        // One terminal takes all 80 feeds of a round, so margins, screen and an unfinished
        // sequence carry over from one feed to the next.
        PromptTerminal t(8, 4);
        for (int i = 0; i < 80; ++i) {
            std::string bytes;
            for (int n = length(random); n > 0; --n) bytes += pieces[pick(random)];
            t.feed(bytes);
            ASSERT_LT(t.cursor().x, 8);
            ASSERT_LT(t.cursor().y, 4);
        }
        EXPECT_EQ(t.handler().errorFlag, 0);
        for (const Event& e : t.marks) {
            ASSERT_GE(e.kind, 1u);
            ASSERT_LE(e.kind, 4u);
            // A field belongs to one kind: promptKind to 1, commandLine to 3, exitStatus to 4. In
            // other kinds it must keep its default, so that a host never sees a value left from an
            // earlier mark.
            if (e.kind != 1) {
                ASSERT_EQ(e.promptKind, 0u);
            }
            if (e.kind != 3) {
                ASSERT_TRUE(e.commandLine.empty());
            }
            if (e.kind != 4) {
                ASSERT_FALSE(e.exitStatus.has_value());
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
