// The pane's size as the program sees it: size queries answered with the grid and cell size of
// the last resize, and 80/132-column switching that keeps the pane's grid.
#include <gtest/gtest.h>

#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;

namespace {

class TerminalEngineSize : public EngineFixture {};

TEST_F(TerminalEngineSize, SizeQueriesAnswerWithTheLastResize) {
    struct Case {
        const char* query;
        const char* reply;
    };
    // 100 columns of 9 pixels, 30 rows of 18.
    static const Case cases[] = {
        {"\x1b[14t", "\x1b[4;540;900t"},
        {"\x1b[16t", "\x1b[6;18;9t"},
        {"\x1b[18t", "\x1b[8;30;100t"},
        {"\x1b[19t", "\x1b[9;30;100t"},
    };
    engine_->resize(100, 30, 9, 18);
    for (const Case& c : cases) {
        feed(c.query);
        EXPECT_EQ(takeWritten(), c.reply) << c.query + 1;
    }
    // A new cell size at the same grid is the pane's too.
    engine_->resize(100, 30, 10, 20);
    feed("\x1b[14t\x1b[16t");
    EXPECT_EQ(takeWritten(), "\x1b[4;600;1000t\x1b[6;20;10t");
}

TEST_F(TerminalEngineSize, BeforeTheFirstLayoutTheGridIsAnsweredWithoutPixels) {
    feed("\x1b[18t\x1b[14t");
    EXPECT_EQ(takeWritten(), "\x1b[8;24;80t\x1b[4;0;0t");
}

TEST_F(TerminalEngineSize, InBandSizeReportsGiveThePanesSize) {
    engine_->resize(100, 30, 9, 18);
    feed("\x1b[?2048h");
    EXPECT_EQ(takeWritten(), "\x1b[48;30;100;540;900t");
    engine_->resize(90, 20, 9, 18);
    EXPECT_EQ(takeWritten(), "\x1b[48;20;90;360;810t");
}

// DECCOLM clears and homes but the grid stays the pane's: a cursor report after a move far to
// the right names the pane's last column, in either direction and after a full reset.
TEST_F(TerminalEngineSize, ColumnSwitchKeepsThePanesGrid) {
    engine_->resize(100, 30, 9, 18);
    for (const char* mode : {"\x1b[?3h", "\x1b[?3l"}) {
        feed("some text\r\n");
        feed("\x1b[?40h");
        feed(mode);
        EXPECT_EQ(engine_->viewportLines()[0], "") << mode + 1;
        feed("\x1b[6n\x1b[1;200H\x1b[6n\x1b[18t");
        EXPECT_EQ(takeWritten(), "\x1b[1;1R\x1b[1;100R\x1b[8;30;100t") << mode + 1;
    }
    feed("\x1b[?3h\x1b" "c\x1b[1;200H\x1b[6n");
    EXPECT_EQ(takeWritten(), "\x1b[1;100R");
}

// A program that switches back and forth and floods size queries gets one bounded reply per
// query, and the pane keeps its size and its text afterwards.
TEST_F(TerminalEngineSize, SwitchingLoopsAndQueryFloodsStayBounded) {
    engine_->resize(100, 30, 9, 18);
    std::string loop = "\x1b[?40h";
    for (int i = 0; i < 5000; ++i) loop += "\x1b[?3h\x1b[?3l";
    feed(loop);
    std::string flood;
    constexpr int queries = 20000;
    for (int i = 0; i < queries; ++i) flood += "\x1b[18t";
    writes_ = 0;
    feed(flood);
    const std::string reply = "\x1b[8;30;100t";
    EXPECT_EQ(writes_, queries);
    EXPECT_EQ(takeWritten().size(), reply.size() * queries);
    feed("after\x1b[1;200H\x1b[6n");
    EXPECT_EQ(takeWritten(), "\x1b[1;100R");
    EXPECT_EQ(engine_->viewportLines()[0], "after");
}

}  // namespace
