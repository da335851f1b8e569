#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;

namespace {

class TerminalEngineScreen : public EngineFixture {};

TEST_F(TerminalEngineScreen, ClearScreenEmptiesScrollbackAndSendsOneFormFeed) {
    for (int i = 0; i < 100; ++i) feed("line " + std::to_string(i) + "\r\n");
    ASSERT_GT(engine_->memoryUsage().pages, 0);
    engine_->scroll(-30);
    EXPECT_TRUE(engine_->clearScreen());
    EXPECT_EQ(takeWritten(), "\f");
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(rowsBelowViewport(), 0);
    for (const std::string& line : engine_->viewportLines()) EXPECT_EQ(line, "");
    // No scrollback remains: scrolling up shows the same empty screen.
    engine_->scroll(-30);
    EXPECT_EQ(rowsBelowViewport(), 0);
    // The clear was recorded once, as program output would be.
    EXPECT_EQ(engine_->folds().foldStateSnapshot().clearRows.size(), 1u);
}

TEST_F(TerminalEngineScreen, ClearScreenDoesNothingOnTheAlternateScreen) {
    feed("\x1b[?1049hvim");
    EXPECT_TRUE(engine_->isAlternateScreenActive());
    EXPECT_FALSE(engine_->clearScreen());
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(engine_->viewportLines()[0], "vim");
}

TEST_F(TerminalEngineScreen, ViewportLinesReadWideAndCombinedTextOnce) {
    feed("\xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81 tail   ");
    EXPECT_EQ(engine_->viewportLines()[0], "\xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81 tail");
}

TEST_F(TerminalEngineScreen, ScrollMovesTheCoreViewportWhileNoFoldViewIsActive) {
    for (int i = 0; i < 60; ++i) feed("line\r\n");
    engine_->scroll(-7);
    EXPECT_EQ(rowsBelowViewport(), 7);
    engine_->scroll(3);
    EXPECT_EQ(rowsBelowViewport(), 4);
    engine_->scrollToBottom();
    EXPECT_EQ(rowsBelowViewport(), 0);
}

}  // namespace
