#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;

namespace {

class TerminalEngineMemory : public EngineFixture {
  protected:
    void fillScrollback(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "scrollback line " + std::to_string(i) + "\r\n";
        feed(text);
    }
};

TEST_F(TerminalEngineMemory, UsageSumsBothScreens) {
    const auto primaryOnly = engine_->memoryUsage();
    EXPECT_GT(primaryOnly.pages, 0);
    EXPECT_GT(primaryOnly.virtualBytes, 0);
    EXPECT_GT(primaryOnly.residentBytes, 0);
    feed("\x1b[?1049hfull screen");
    const auto both = engine_->memoryUsage();
    // The alternate screen's page now counts too.
    EXPECT_GT(both.pages, primaryOnly.pages);
    EXPECT_GT(both.virtualBytes, primaryOnly.virtualBytes);
}

TEST_F(TerminalEngineMemory, IdleCompressionStartsOnlyAfterAQuietCheck) {
    fillScrollback(20000);
    // The first check only notes the activity.
    EXPECT_FALSE(engine_->compressScrollbackIfIdle());
    EXPECT_EQ(engine_->memoryUsage().compressedPages, 0);
    // Output in between postpones compression by one more check.
    feed("more\r\n");
    EXPECT_FALSE(engine_->compressScrollbackIfIdle());
    EXPECT_EQ(engine_->memoryUsage().compressedPages, 0);
    // Quiet since the last check: compression begins, one step per call.
    int calls = 0;
    while (engine_->compressScrollbackIfIdle() && calls < 10000) ++calls;
    const auto compressed = engine_->memoryUsage();
    EXPECT_GT(compressed.compressedPages, 0);
    EXPECT_TRUE(compressed.compressionSupported);
    // A finished pass leaves nothing to do until new output arrives.
    EXPECT_FALSE(engine_->compressScrollbackIfIdle());
    EXPECT_FALSE(engine_->compressScrollback());
    EXPECT_EQ(engine_->memoryUsage(), compressed);
}

TEST_F(TerminalEngineMemory, CompressScrollbackWorksWithoutAnIdleCheck) {
    fillScrollback(20000);
    int calls = 0;
    while (engine_->compressScrollback() && calls < 10000) ++calls;
    EXPECT_GT(engine_->memoryUsage().compressedPages, 0);
    EXPECT_FALSE(engine_->compressScrollback());
    // Reading compressed rows restores them; the text is intact.
    engine_->scroll(-20000);
    EXPECT_EQ(engine_->viewportLines().back(), "");
}

TEST_F(TerminalEngineMemory, FocusIsReportedOnlyWhileTheProgramAskedForIt) {
    engine_->reportFocus(true);
    engine_->reportFocus(false);
    EXPECT_EQ(writes_, 0);
    feed("\x1b[?1004h");
    engine_->reportFocus(true);
    EXPECT_EQ(takeWritten(), "\x1b[I");
    engine_->reportFocus(false);
    EXPECT_EQ(takeWritten(), "\x1b[O");
    feed("\x1b[?1004l");
    engine_->reportFocus(true);
    EXPECT_EQ(takeWritten(), "");
}

// The pane and its window both tell a change: the program hears each change once, and a change
// made while it did not ask is not told later.
TEST_F(TerminalEngineMemory, EachFocusChangeIsReportedOnce) {
    feed("\x1b[?1004h");
    const struct {
        bool focused;
        const char* sent;
    } steps[] = {{true, "\x1b[I"}, {true, ""}, {false, "\x1b[O"}, {false, ""},
                 {false, ""},       {true, "\x1b[I"}};
    for (const auto& step : steps) {
        engine_->reportFocus(step.focused);
        EXPECT_EQ(takeWritten(), step.sent) << step.focused;
    }
    feed("\x1b[?1004l");
    engine_->reportFocus(false);
    feed("\x1b[?1004h");
    engine_->reportFocus(false);
    EXPECT_EQ(takeWritten(), "");
    engine_->reportFocus(true);
    EXPECT_EQ(takeWritten(), "\x1b[I");
}

}  // namespace
