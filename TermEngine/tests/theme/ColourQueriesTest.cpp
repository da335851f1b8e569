// What a program that asks for the pane's colours hears: OSC 10, 11 and 12 answered from the
// colours the pane is drawn with, the colour-scheme report (CSI ? 996 n) and its unsolicited
// form under mode 2031, and the 132-column mode report of a grid the window sizes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::RGB;

namespace {

constexpr RGB kDraculaForeground{0xf8, 0xf8, 0xf2};
constexpr RGB kDraculaBackground{0x28, 0x2a, 0x36};
constexpr RGB kCursor{0x12, 0x34, 0x56};
constexpr RGB kPaper{0xfd, 0xf6, 0xe3};
constexpr RGB kInk{0x07, 0x36, 0x42};

std::string query(int number, const char* terminator = "\x07") {
    return "\x1b]" + std::to_string(number) + ";?" + terminator;
}
// The colour is spelled with four hex digits per channel, the 8-bit value written twice: a
// background red of 0x28 is expected as 2828.
std::string answer(int number, const char* colour, const char* terminator = "\x07") {
    return "\x1b]" + std::to_string(number) + ";rgb:" + colour + terminator;
}

// Lets a test speak as the program in the pane and as the frame drawer, so that the two views of
// the colours can be compared.
class ColourQueries : public EngineFixture {
  protected:
    // What the program hears back for the bytes it wrote.
    std::string ask(const std::string& bytes) {
        // Drains what earlier steps left behind, so the returned text is the reply to these bytes
        // alone.
        takeWritten();
        feed(bytes);
        return takeWritten();
    }
    // Takes both colours from the first recorded frame header. With no header recorded, at(0)
    // throws and the test fails instead of comparing leftovers.
    std::pair<RGB, RGB> drawnColours() {
        RecordingVisitor visitor;
        engine_->visitFrame(visitor, true);
        return {visitor.headers.at(0).foreground, visitor.headers.at(0).background};
    }
};

// Every case sets a theme through the engine's own interface, then writes its bytes in one go.
// Sets, queries and resets must act in the order written: a set, a query, a reset and a query give
// two answers, first the program's colour and then the pane's.
TEST_F(ColourQueries, DynamicColourQueriesAnswerTheDrawnColours) {
    using Setup = std::function<void(TerminalEngine&)>;
    const Setup none = [](TerminalEngine&) {};
    // gtest's ASSERT macros need a function returning void, which the setup type provides. A
    // failed one leaves the lambda, not the test around it.
    const Setup dracula = [](TerminalEngine& e) {
        ASSERT_TRUE(e.theme().applyTheme(kDraculaForeground, kDraculaBackground, std::nullopt, {}));
    };
    // The setup runs before the bytes are written, reply holds all answers joined in order, and
    // the name is printed when a case fails.
    struct Case {
        const char* name;
        Setup setup;
        std::string bytes;
        std::string reply;
    };
    const Case cases[] = {
        {"no theme: white on black, the cursor as the text", none,
         query(10) + query(11) + query(12),
         answer(10, "ffff/ffff/ffff") + answer(11, "0000/0000/0000") +
             answer(12, "ffff/ffff/ffff")},
        {"the terminator the query used", none, query(11, "\x1b\\"),
         answer(11, "0000/0000/0000", "\x1b\\")},
        {"one request for all three", none, "\x1b]10;?;?;?\x07",
         answer(10, "ffff/ffff/ffff") + answer(11, "0000/0000/0000") +
             answer(12, "ffff/ffff/ffff")},
        {"a program's own background, then its reset", none,
         "\x1b]11;rgb:20/30/40\x07" + query(11) + "\x1b]111\x07" + query(11),
         answer(11, "2020/3030/4040") + answer(11, "0000/0000/0000")},
        {"a program's foreground is the cursor's too until reset", none,
         "\x1b]10;#abcdef\x07" + query(12) + "\x1b]110\x07" + query(12),
         answer(12, "abab/cdcd/efef") + answer(12, "ffff/ffff/ffff")},
        {"a program's cursor and its reset", none,
         "\x1b]12;red\x07" + query(12) + "\x1b]112\x07" + query(12),
         answer(12, "ffff/0000/0000") + answer(12, "ffff/ffff/ffff")},
        {"malformed colours are ignored", none,
         "\x1b]11;rgb:zz/0/0\x07\x1b]11;#12\x07\x1b]11;nosuchcolour\x07" + query(11),
         answer(11, "0000/0000/0000")},
        {"an imported theme", dracula, query(10) + query(11) + query(12),
         answer(10, "f8f8/f8f8/f2f2") + answer(11, "2828/2a2a/3636") +
             answer(12, "f8f8/f8f8/f2f2")},
        {"an imported theme under a program's override", dracula,
         "\x1b]11;#000000\x07" + query(11) + "\x1b]111\x07" + query(11),
         answer(11, "0000/0000/0000") + answer(11, "2828/2a2a/3636")},
        {"a theme's cursor colour",
         [](TerminalEngine& e) {
             // Only the cursor is themed here, so the answer must come from that colour and no
             // longer from the text colour.
             ASSERT_TRUE(e.theme().applyTheme(std::nullopt, std::nullopt, kCursor, {}));
         },
         query(12), answer(12, "1212/3434/5656")},
        {"a light theme set outright",
         [](TerminalEngine& e) {
             ASSERT_TRUE(e.theme().setThemeColors(kInk, kPaper, std::nullopt, {}));
         },
         query(10) + query(11), answer(10, "0707/3636/4242") + answer(11, "fdfd/f6f6/e3e3")},
        {"an undone theme answers the colours from before",
         [](TerminalEngine& e) {
             // The theme replaces all three colours and the undo puts all three back, the cursor
             // to having no colour of its own, so it answers as the text again.
             ASSERT_TRUE(e.theme().applyTheme(kInk, kPaper, kCursor, {}));
             ASSERT_TRUE(e.theme().restoreDefaultTheme());
         },
         query(10) + query(11) + query(12),
         answer(10, "ffff/ffff/ffff") + answer(11, "0000/0000/0000") +
             answer(12, "ffff/ffff/ffff")},
        {"a full reset keeps the theme", dracula,
         "\x1b"
         "c" +
             query(10) + query(11),
         answer(10, "f8f8/f8f8/f2f2") + answer(11, "2828/2a2a/3636")},
    };
    // SetUp runs again for each case because the expected replies assume that no theme or override
    // is left from the case before.
    for (const Case& c : cases) {
        SetUp();
        c.setup(*engine_);
        EXPECT_EQ(ask(c.bytes), c.reply) << c.name;
    }
}

// The answers name the very colours the frame is drawn with.
TEST_F(ColourQueries, TheAnswerIsTheDrawnBackground) {
    // The baseline with no theme is white on black, the same pair the queries answer. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(drawnColours(), (std::pair{RGB{255, 255, 255}, RGB{0, 0, 0}}));
    ASSERT_TRUE(engine_->theme().applyTheme(kDraculaForeground, kDraculaBackground, {}, {}));
    EXPECT_EQ(drawnColours(), (std::pair{kDraculaForeground, kDraculaBackground}));
    // The drawn background 28 2a 36 has to come back with each channel doubled.
    EXPECT_EQ(ask(query(11)), answer(11, "2828/2a2a/3636"));
}

// The drawn background is reached by three routes: a theme, a program's OSC 11 and reverse video.
// Reverse video makes the text colour the background, so white on black reports light, while kInk
// on kPaper reports dark. For the greys, 7f gives twice the luma as 2,540,000, under the limit of
// 2,550,000, and 80 gives 2,560,000, over it.
TEST_F(ColourQueries, ColourSchemeReportFollowsTheDrawnBackground) {
    using Setup = std::function<void(TerminalEngine&)>;
    const Setup light = [](TerminalEngine& e) {
        ASSERT_TRUE(e.theme().applyTheme(kInk, kPaper, std::nullopt, {}));
    };
    // The bytes are what the program writes before it asks, and report is the one answer expected
    // afterwards.
    struct Case {
        const char* name;
        Setup setup;
        std::string bytes;
        const char* report;
    };
    const Case cases[] = {
        {"no theme", [](TerminalEngine&) {}, "", "\x1b[?997;1n"},
        {"a dark imported theme",
         [](TerminalEngine& e) {
             ASSERT_TRUE(e.theme().applyTheme(std::nullopt, kDraculaBackground, {}, {}));
         },
         "", "\x1b[?997;1n"},
        {"a light theme", light, "", "\x1b[?997;2n"},
        {"a program's light background", [](TerminalEngine&) {}, "\x1b]11;#ffffff\x07",
         "\x1b[?997;2n"},
        {"a program's dark background on a light theme", light, "\x1b]11;#202020\x07",
         "\x1b[?997;1n"},
        {"reverse video of the default", [](TerminalEngine&) {}, "\x1b[?5h", "\x1b[?997;2n"},
        {"reverse video of a light theme", light, "\x1b[?5h", "\x1b[?997;1n"},
        // Luma just below and at half: green weighs most.
        {"mid grey 7f is dark", [](TerminalEngine&) {}, "\x1b]11;#7f7f7f\x07", "\x1b[?997;1n"},
        {"mid grey 80 is light", [](TerminalEngine&) {}, "\x1b]11;#808080\x07", "\x1b[?997;2n"},
        {"pure green is light", [](TerminalEngine&) {}, "\x1b]11;#00ff00\x07", "\x1b[?997;2n"},
        {"pure blue is dark", [](TerminalEngine&) {}, "\x1b]11;#0000ff\x07", "\x1b[?997;1n"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup(*engine_);
        // The bytes go in before the question, so ask drains anything they caused to be written
        // and compares only the report.
        feed(c.bytes);
        EXPECT_EQ(ask("\x1b[?996n"), c.report) << c.name;
    }
}

// Under mode 2031 a theme that turns the pane from dark to light or back is reported; one that
// keeps the scheme, or any change without the mode, is not; a relaunched program starts
// without the mode.
TEST_F(ColourQueries, ModeTwentyThirtyOneReportsSchemeFlips) {
    // One reference serves the whole test, also after the relaunch below, so the theme object has
    // to stay in place through it.
    TermEngine::TerminalTheme& theme = engine_->theme();
    // In a mode report 2 means reset: the mode is off until a program turns it on.
    EXPECT_EQ(ask("\x1b[?2031$p"), "\x1b[?2031;2$y");
    // A flip from dark to light without the mode stays silent. The restore after it returns the
    // pane to dark, so the first theme under the mode is a real flip.
    ASSERT_TRUE(theme.applyTheme(kInk, kPaper, {}, {}));
    EXPECT_EQ(takeWritten(), "");
    ASSERT_TRUE(theme.restoreDefaultTheme());

    feed("\x1b[?2031h");
    // Turning the mode on sends no report by itself; only a later flip does.
    EXPECT_EQ(takeWritten(), "");
    ASSERT_TRUE(theme.applyTheme(kInk, kPaper, {}, {}));
    EXPECT_EQ(takeWritten(), "\x1b[?997;2n");
    // Both backgrounds are light, so nothing is reported. This call also replaces the snapshot
    // with the first light theme's colours, which is where the next restore lands.
    ASSERT_TRUE(theme.applyTheme(kInk, RGB{0xee, 0xee, 0xee}, {}, {}));
    EXPECT_EQ(takeWritten(), "");
    ASSERT_TRUE(theme.restoreDefaultTheme());
    EXPECT_EQ(takeWritten(), "");  // back to the first light theme
    ASSERT_TRUE(theme.applyTheme(kDraculaForeground, kDraculaBackground, {}, {}));
    EXPECT_EQ(takeWritten(), "\x1b[?997;1n");
    // Setting colours outright passes through the same comparison as applying a theme, so this
    // change from dark to light is reported too.
    ASSERT_TRUE(theme.setThemeColors(kInk, kPaper, std::nullopt, {}));
    EXPECT_EQ(takeWritten(), "\x1b[?997;2n");
    // A theme under a program's own background changes nothing drawn.
    feed("\x1b]11;#000000\x07");
    // The output was last drained before the program set its black background, so the empty result
    // below also shows that a program's own change is not reported back to it.
    ASSERT_TRUE(theme.setThemeColors(kDraculaForeground, kDraculaBackground, std::nullopt, {}));
    ASSERT_TRUE(theme.setThemeColors(kInk, kPaper, std::nullopt, {}));
    EXPECT_EQ(takeWritten(), "");
    // Dropping the override draws the light theme again. The program caused that flip itself, and
    // it stays silent.
    feed("\x1b]111\x07");
    EXPECT_EQ(takeWritten(), "");

    feed("\x1b[?2031l");
    // With the mode off again, a flip to dark is not reported.
    ASSERT_TRUE(theme.setThemeColors(kDraculaForeground, kDraculaBackground, std::nullopt, {}));
    EXPECT_EQ(takeWritten(), "");

    feed("\x1b[?2031h");
    engine_->resetForRelaunch();
    // Discards whatever the relaunch wrote, so the checks after it see only their own output.
    takeWritten();
    EXPECT_EQ(ask("\x1b[?2031$p"), "\x1b[?2031;2$y");
    // The last theme given was dark, so this light one would be a flip to report if the mode had
    // outlived the relaunch.
    ASSERT_TRUE(theme.setThemeColors(kInk, kPaper, std::nullopt, {}));
    EXPECT_EQ(takeWritten(), "");
}

// A program flooding colour queries in one write hears every answer, in order, and the
// terminal's memory stays as it was.
TEST_F(ColourQueries, AFloodOfQueriesIsAnsweredInOrder) {
    // Three queries a round make 15,000 answers from a single write of 110,000 bytes.
    constexpr int kRounds = 5000;
    std::string flood;
    std::string expected;
    for (int i = 0; i < kRounds; ++i) {
        flood += query(10) + query(11, "\x1b\\") + query(12);
        expected += answer(10, "ffff/ffff/ffff") + answer(11, "0000/0000/0000", "\x1b\\") +
                    answer(12, "ffff/ffff/ffff");
    }
    // The first flood lets buffers grow to their working size. Memory is measured after it, so the
    // second flood has to get by without growing them.
    ask(flood);
    const TermEngine::MemoryUsage before = engine_->memoryUsage();
    EXPECT_EQ(ask(flood), expected);
    EXPECT_EQ(engine_->memoryUsage(), before);
    // The cursor is still in the first cell, so no part of the flood was printed as text.
    EXPECT_EQ(ask("\x1b[6n"), "\x1b[1;1R");
}

// The window sizes the pane: a 132-column switch is declined, and the mode report says so.
TEST_F(ColourQueries, ColumnModeReportOfAPaneFollowsItsGrid) {
    // Mode 40 permits the column switch and mode 3 asks for 132 columns. The answer 2 says that
    // mode 3 is still reset.
    EXPECT_EQ(ask("\x1b[?40h\x1b[?3h\x1b[?3$p"), "\x1b[?3;2$y");
    // Ninety characters wrap after the 80th, which shows that the grid itself kept its width and
    // not just the report.
    feed(std::string(90, 'x'));
    EXPECT_EQ(engine_->viewportLines().at(0), std::string(80, 'x'));
}

}  // namespace
