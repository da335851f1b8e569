#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::CellFlags;
using TermEngine::FrameDamage;

namespace {

class FrameWalk : public EngineFixture {
  protected:
    RecordingVisitor walk(bool force = false) {
        RecordingVisitor visitor;
        walked_ = engine_->visitFrame(visitor, force);
        return visitor;
    }
    bool walked_ = false;
};

TEST_F(FrameWalk, DamageFollowsWhatChanged) {
    feed("hello");
    auto first = walk();
    ASSERT_TRUE(walked_);
    EXPECT_EQ(first.headers.at(0).damage, FrameDamage::full);
    EXPECT_EQ(first.calls.front(), "setSearchSpans");
    EXPECT_EQ(first.calls.back(), "endFrame");

    // Nothing changed: only the spans.
    auto idle = walk();
    EXPECT_FALSE(walked_);
    EXPECT_EQ(idle.calls, std::vector<std::string>{"setSearchSpans"});
    EXPECT_TRUE(idle.offeredRows.empty());

    // Forced: a full frame.
    auto forced = walk(true);
    EXPECT_TRUE(walked_);
    EXPECT_EQ(forced.headers.at(0).damage, FrameDamage::full);

    // The cursor moves only: partial, and no row is offered as dirty... but rows are offered.
    feed("\x1b[5;5H");
    auto moved = walk();
    EXPECT_TRUE(walked_);
    EXPECT_EQ(moved.headers.at(0).damage, FrameDamage::partial);
    EXPECT_EQ(moved.headers.at(0).cursor.row, 4);
    EXPECT_EQ(moved.headers.at(0).cursor.col, 4);

    // A redraw of the cursor asked for (its look changed): partial once, then nothing again.
    walk();
    engine_->redrawCursor();
    auto redrawn = walk();
    EXPECT_TRUE(walked_);
    EXPECT_EQ(redrawn.headers.at(0).damage, FrameDamage::partial);
    EXPECT_TRUE(redrawn.dirtyRows.empty());
    walk();
    EXPECT_FALSE(walked_);

    // DECSCUSR 1 asks for a blinking block, 2 for a steady one.
    feed("\x1b[1 q");
    EXPECT_TRUE(walk().headers.at(0).cursor.blinking);
    feed("\x1b[2 q");
    EXPECT_FALSE(walk().headers.at(0).cursor.blinking);

    // Output on one row: partial, that row dirty.
    feed("x");
    auto typed = walk();
    EXPECT_EQ(typed.headers.at(0).damage, FrameDamage::partial);
    EXPECT_NE(std::find(typed.dirtyRows.begin(), typed.dirtyRows.end(), 4), typed.dirtyRows.end());
    EXPECT_EQ(std::find(typed.dirtyRows.begin(), typed.dirtyRows.end(), 0), typed.dirtyRows.end());

    // Reverse video swaps the default colours: full.
    feed("\x1b[?5h");
    auto reversed = walk();
    EXPECT_EQ(reversed.headers.at(0).damage, FrameDamage::full);
    EXPECT_EQ(reversed.headers.at(0).foreground, typed.headers.at(0).background);

    // The bidirectional setting flips: full; setting it to what it is changes nothing.
    walk();
    engine_->setBidiEnabled(true);
    walk();
    EXPECT_FALSE(walked_);
    engine_->setBidiEnabled(false);
    auto flipped = walk();
    EXPECT_EQ(flipped.headers.at(0).damage, FrameDamage::full);
}

TEST_F(FrameWalk, CellsWideOnceBlanksSkippedAndStyledCellsFlagged) {
    // Row 0: text, a wide character, cells left empty, a styled letter. Row 1: erased with a
    // background colour, so its cells are empty but coloured.
    feed(
        "a\xe4\xb8\xad"
        "b\x1b[3C\x1b[1;3;4:3;5;9;53mS\x1b[0m\x1b[7m \x1b[0m\r\n\x1b[41m\x1b[K\x1b[0m");
    const auto frame = walk();
    const auto row = frame.cellsOfRow(0);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].column, 0);
    EXPECT_EQ(row[0].text, U"a");
    EXPECT_EQ(row[0].foreground, frame.headers[0].foreground);
    EXPECT_FALSE(row[0].background.has_value());
    EXPECT_EQ(row[1].column, 1);
    EXPECT_EQ(row[1].text, U"\u4e2d");
    EXPECT_TRUE(row[1].flags.contains(CellFlags::wide));
    EXPECT_EQ(row[2].column, 3);  // the spacer column 2 is not visited
    EXPECT_EQ(row[2].text, U"b");
    EXPECT_EQ(row[3].column, 7);  // the three empty cells between are not visited
    const std::uint16_t expected =
        CellFlags::bold | CellFlags::italic | CellFlags::underline | CellFlags::strikethrough |
        CellFlags::overline |
        static_cast<std::uint16_t>(static_cast<int>(TermEngine::UnderlineStyle::curly)
                                   << CellFlags::underlineStyleShift);
    EXPECT_EQ(row[3].flags.rawValue, expected);  // blink gives nothing
    EXPECT_EQ(row[4].column, 8);
    EXPECT_TRUE(row[4].flags.contains(CellFlags::inverse));

    const auto erased = frame.cellsOfRow(1);
    ASSERT_EQ(erased.size(), 80u);
    EXPECT_TRUE(erased[0].text.empty());
    EXPECT_TRUE(erased[0].background.has_value());
    EXPECT_TRUE(frame.cellsOfRow(2).empty());
}

TEST_F(FrameWalk, CellsCarryTheUnderlineStyleAndColourTheProgramSet) {
    using TermEngine::RGB;
    using TermEngine::UnderlineStyle;
    struct Case {
        const char* sgr;
        UnderlineStyle style;
        std::optional<RGB> colour;
    };
    // Palette 200 is set by an OSC 4 first; palette 1 is compared with red text below.
    const Case cases[] = {
        {"4", UnderlineStyle::single, std::nullopt},
        {"4:1", UnderlineStyle::single, std::nullopt},
        {"21", UnderlineStyle::doubled, std::nullopt},
        {"4:2;58:2::1:2:3", UnderlineStyle::doubled, RGB{1, 2, 3}},
        {"4:3;58;2;250;10;20", UnderlineStyle::curly, RGB{250, 10, 20}},
        {"4:4;58;5;200", UnderlineStyle::dotted, RGB{0x12, 0x34, 0x56}},
        {"4:5;58:5:1", UnderlineStyle::dashed, std::nullopt},  // palette 1: checked below
        {"4:3;58;2;1;2;3;59", UnderlineStyle::curly, std::nullopt},
        {"58;2;1;2;3", UnderlineStyle::none, std::nullopt},  // a colour without a line: none
        {"4:3;24", UnderlineStyle::none, std::nullopt},
    };
    feed("\x1b]4;200;rgb:12/34/56\x1b\\");
    std::string input;
    for (const Case& c : cases) input += std::string("\x1b[") + c.sgr + "mX\x1b[0m";
    feed(input);
    const auto frame = walk();
    const auto row = frame.cellsOfRow(0);
    ASSERT_EQ(row.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].sgr);
        EXPECT_EQ(row[i].flags.underlineStyle(), cases[i].style);
        EXPECT_EQ(row[i].flags.contains(CellFlags::underline),
                  cases[i].style != UnderlineStyle::none);
        if (i != 6) {
            EXPECT_EQ(row[i].underlineColor, cases[i].colour);
        }
    }
    // The palette entry an indexed underline colour names is resolved, like the text's.
    feed("\x1b[31mR\x1b[0m");
    const auto again = walk(true);
    const auto red = again.cellsOfRow(0).back();
    ASSERT_TRUE(again.cellsOfRow(0)[6].underlineColor.has_value());
    EXPECT_EQ(*again.cellsOfRow(0)[6].underlineColor, red.foreground);
}

TEST_F(FrameWalk, GutterMarksPromptRowsButNotTheCursorRow) {
    feed("\x1b]133;A\x07$ ls\r\nout\r\n\x1b]133;A\x07$ ");
    const auto frame = walk();
    EXPECT_EQ(frame.markers, std::vector<std::uint16_t>{0});
    feed("\r\n");
    const auto next = walk(true);
    EXPECT_EQ(next.markers, (std::vector<std::uint16_t>{0, 2}));
}

TEST_F(FrameWalk, ARowTheVisitorDeclinesGetsNoCells) {
    feed("text");
    RecordingVisitor visitor;
    visitor.wantRows = false;
    EXPECT_TRUE(engine_->visitFrame(visitor));
    EXPECT_EQ(visitor.offeredRows.size(), 24u);
    EXPECT_TRUE(visitor.cells.empty());
}

TEST_F(FrameWalk, HebrewWordGetsAMapPublishedForHitTesting) {
    feed("abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 123 def");
    const auto frame = walk();
    ASSERT_TRUE(frame.layouts.contains(0));
    const auto& map = frame.layouts.at(0);
    // abc ␠ [123 ␠ שלום reversed] ␠ def: the digits come before the Hebrew word.
    EXPECT_EQ(map.visualOfLogical[4], 11);
    EXPECT_EQ(map.visualOfLogical[7], 8);
    EXPECT_EQ(map.visualOfLogical[9], 4);
    EXPECT_TRUE(map.rtl[4]);
    EXPECT_FALSE(map.rtl[0]);
    EXPECT_EQ(frame.layouts.size(), 1u);
    ASSERT_TRUE(engine_->bidiRowMap(0).has_value());
    EXPECT_EQ(*engine_->bidiRowMap(0), map);
    EXPECT_FALSE(engine_->bidiRowMap(1).has_value());
    EXPECT_EQ(engine_->bidiLogicalColumn(11, 0), (std::pair<int, bool>{4, true}));
    EXPECT_EQ(engine_->bidiLogicalColumn(1, 5), (std::pair<int, bool>{1, false}));

    // Off: no maps, and none published after the next frame.
    engine_->setBidiEnabled(false);
    const auto plain = walk();
    EXPECT_TRUE(plain.layouts.empty());
    EXPECT_FALSE(engine_->bidiRowMap(0).has_value());
}

TEST_F(FrameWalk, LeftToRightFramesGetNoMaps) {
    feed("only left to right text\r\n12 34 56");
    const auto frame = walk();
    EXPECT_TRUE(frame.layouts.empty());
    EXPECT_FALSE(engine_->bidiRowMap(0).has_value());
}

}  // namespace
