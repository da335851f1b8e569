// Screenshot mode on a real core: hidden parts and their revisions, the review rule, the row
// plan as frames show it, anonymised prompts and masked secrets.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::CellFlags;
using TermEngine::ScreenshotHiddenPart;

namespace {

class ScreenshotMode : public EngineFixture {
  protected:
    std::vector<std::string> frameLines() {
        last_ = RecordingVisitor{};
        engine_->visitFrame(last_, true);
        std::vector<std::string> lines = last_.textRows();
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
    std::uint64_t revision() const {
        return engine_->exclusions().screenshotStateSnapshot().revision;
    }
    // Four finished commands and the open prompt: blocks at rows 0, 3, 6, 8 and 10.
    void fiveBlocks() {
        feed(command("echo one", "1\r\n2\r\n", 0) + command("echo two", "3\r\n4\r\n", 0) +
             command("true", "x\r\n", 0) + command("Make Build", "y\r\n", 0) + kPrompt);
        engine_->screenshot().setScreenshotMode(true);
        frameLines();
    }

    RecordingVisitor last_;
};

TEST_F(ScreenshotMode, AFreshEngineHasItsDefaults) {
    EXPECT_FALSE(engine_->screenshot().screenshotModeOn());
    EXPECT_TRUE(engine_->screenshot().screenshotAnonymizesPrompts());
    const auto state = engine_->exclusions().screenshotStateSnapshot();
    ASSERT_TRUE(state.redactor.has_value());
    EXPECT_EQ(state.redactor->ruleCount(), 13u);
    EXPECT_TRUE(state.redactor->redactsKeyBlocks());
    EXPECT_EQ(engine_->screenshot().screenshotRevision(), std::nullopt);
    const std::uint64_t before = revision();
    engine_->screenshot().setScreenshotAnonymizesPrompts(true);
    EXPECT_EQ(revision(), before);
    engine_->screenshot().setScreenshotAnonymizesPrompts(false);
    EXPECT_EQ(revision(), before + 1);
    engine_->screenshot().setScreenshotTopInsetRows(-3);
    EXPECT_EQ(engine_->screenshot().screenshotTopInsetRows(), 0);
    EXPECT_EQ(revision(), before + 1);
    TermPrivacy::ScreenshotRedaction nothing;
    nothing.secrets = nothing.identity = false;
    engine_->screenshot().configureScreenshot(nothing);
    EXPECT_EQ(revision(), before + 2);
    EXPECT_FALSE(engine_->exclusions().screenshotStateSnapshot().redactor.has_value());
    engine_->screenshot().configureScreenshot(nothing);
    EXPECT_EQ(revision(), before + 3);
}

TEST_F(ScreenshotMode, TogglingHiddenPartsAndTheirRevisions) {
    fiveBlocks();
    // View rows: the prompt and command of each block are replaced by one anonymised line.
    EXPECT_EQ(frameLines(), (std::vector<std::string>{"$ echo one", "1", "2", "$ echo two", "3",
                                                      "4", "$ true", "x", "$ Make Build", "y"}));
    std::uint64_t before = revision();
    EXPECT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::command, 1));
    EXPECT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::command, 1));
    EXPECT_EQ(engine_->screenshot().screenshotHiddenPartCount(), 0);
    EXPECT_EQ(revision(), before + 2);
    EXPECT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::command, 1));
    EXPECT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::output, 1));
    EXPECT_EQ(engine_->exclusions().screenshotStateSnapshot().hidden.at(0),
              ScreenshotHiddenPart::output);
    EXPECT_EQ(frameLines(), (std::vector<std::string>{"$ echo one", "$ echo two", "3", "4",
                                                      "$ true", "x", "$ Make Build", "y"}));
    // Rows above the first prompt or on the newest prompt belong to no block.
    before = revision();
    EXPECT_FALSE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 40));
    EXPECT_FALSE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, -1));
    EXPECT_EQ(revision(), before);
    engine_->screenshot().setScreenshotMode(false);
    EXPECT_EQ(engine_->screenshot().screenshotHiddenPartCount(), 0);
    EXPECT_FALSE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 0));
}

TEST_F(ScreenshotMode, AnOutputlessBlockCannotHideItsOutput) {
    feed(command("cd /", "", 0) + kPrompt);
    engine_->screenshot().setScreenshotMode(true);
    frameLines();
    const std::uint64_t before = revision();
    EXPECT_FALSE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::output, 0));
    EXPECT_EQ(revision(), before);
    EXPECT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 0));
}

TEST_F(ScreenshotMode, ShowOnlyAndHideByCommand) {
    fiveBlocks();
    EXPECT_TRUE(engine_->screenshot().showOnlyScreenshotBlock(3));  // a row of the second block
    const auto hidden = engine_->exclusions().screenshotStateSnapshot().hidden;
    EXPECT_EQ(hidden,
              (std::map<std::int64_t, ScreenshotHiddenPart>{{0, ScreenshotHiddenPart::block},
                                                            {6, ScreenshotHiddenPart::block},
                                                            {8, ScreenshotHiddenPart::block}}));
    EXPECT_EQ(frameLines(), (std::vector<std::string>{"$ echo two", "3", "4"}));
    engine_->screenshot().showAllScreenshotBlocks();
    EXPECT_EQ(engine_->screenshot().screenshotHiddenPartCount(), 0);
    const std::uint64_t before = revision();
    EXPECT_EQ(engine_->screenshot().hideScreenshotBlocks("  "), 0);
    EXPECT_EQ(revision(), before);
    EXPECT_EQ(engine_->screenshot().hideScreenshotBlocks(" ECHO\t"), 2);
    EXPECT_EQ(engine_->screenshot().hideScreenshotBlocks("make build"), 1);
    EXPECT_EQ(revision(), before + 2);
    EXPECT_EQ(frameLines(), (std::vector<std::string>{"$ true", "x"}));
}

TEST_F(ScreenshotMode, ResizeWithHiddenPartsNeedsAReview) {
    fiveBlocks();
    ASSERT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 0));
    ASSERT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::output, 3));
    ASSERT_TRUE(engine_->screenshot().screenshotRevision().has_value());
    const std::uint64_t before = revision();
    engine_->resize(70, 24, 8, 16);
    EXPECT_EQ(revision(), before + 2);
    EXPECT_TRUE(engine_->screenshot().screenshotNeedsReview());
    EXPECT_EQ(engine_->screenshot().screenshotRevision(), std::nullopt);
    EXPECT_EQ(engine_->screenshot().screenshotHiddenPartCount(), 0);
    EXPECT_TRUE(frameLines().empty());
    EXPECT_FALSE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 0));
    engine_->screenshot().setScreenshotMode(false);
    engine_->screenshot().setScreenshotMode(true);
    EXPECT_FALSE(engine_->screenshot().screenshotNeedsReview());
    EXPECT_TRUE(engine_->screenshot().screenshotRevision().has_value());
}

TEST_F(ScreenshotMode, TrimmingTheRowsUnderAHiddenPartNeedsAReview) {
    attach(std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes));
    feed(command("secret-stuff", filler(50), 0) + command("ls", "a\r\n", 0) + kPrompt);
    engine_->screenshot().setScreenshotMode(true);
    frameLines();
    ASSERT_TRUE(engine_->screenshot().toggleScreenshotHidden(ScreenshotHiddenPart::block, 0));
    feed(filler(20000));
    engine_->folds().commandBlocks();
    EXPECT_TRUE(engine_->screenshot().screenshotNeedsReview());
}

TEST_F(ScreenshotMode, LeavingTheModeScrollsToTheBottomUnlessFolded) {
    feed(filler(100) + command("a", "1\r\n", 0) + kPrompt);
    engine_->screenshot().setScreenshotMode(true);
    engine_->scroll(-30);
    engine_->screenshot().setScreenshotMode(false);
    EXPECT_EQ(rowsBelowViewport(), 0);
    engine_->folds().toggleLastCommandFold();
    engine_->scroll(-30);
    engine_->screenshot().setScreenshotMode(true);
    engine_->screenshot().setScreenshotMode(false);
    EXPECT_EQ(engine_->folds().foldStateSnapshot().scrollFromBottom, 30);
}

TEST_F(ScreenshotMode, FramesHideTheCursorAndFoldMarkersAndSummariseFoldedOutput) {
    feed(command("make", filler(30), 2) + kPrompt);
    engine_->folds().toggleLastCommandFold();
    engine_->screenshot().setScreenshotMode(true);
    const auto lines = frameLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"$ make", "  ⋯ 30 lines"}));
    EXPECT_TRUE(last_.markers.empty());
    EXPECT_FALSE(last_.headers.front().cursor.visible);
    EXPECT_FALSE(last_.headers.front().cursor.inViewport);
    // A top inset keeps blank rows above the content.
    engine_->screenshot().setScreenshotTopInsetRows(2);
    EXPECT_EQ(frameLines(), (std::vector<std::string>{"", "", "$ make", "  ⋯ 30 lines"}));
}

TEST_F(ScreenshotMode, LongCommandsBecomeSeveralReplacementLines) {
    const std::string longCommand = "echo " + std::string(165, 'w');
    feed(command(longCommand, "ok\r\n", 0) + command("", "", 0) + kPrompt);
    engine_->screenshot().setScreenshotMode(true);
    const auto lines = frameLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "$ " + longCommand.substr(0, 78));
    EXPECT_EQ(lines[1], "  " + longCommand.substr(78, 78));
    EXPECT_EQ(lines[2], "  " + longCommand.substr(156));
    EXPECT_EQ(lines[3], "ok");
    EXPECT_EQ(lines[4], "$ ");
}

TEST_F(ScreenshotMode, SecretsAreMaskedAcrossSoftWrappedRowsAndKeyBlocksWhole) {
    // A token that wraps from one row onto the next, a short line, then a private-key block.
    const std::string token = "ghp_" + std::string(40, 'A');
    feed(command("cat notes",
                 std::string(60, '-') + " " + token +
                     "\r\nplain line\r\n-----BEGIN RSA PRIVATE KEY-----\r\n"
                     "MIIEpAIBAAKCAQEA\r\n-----END RSA PRIVATE KEY-----\r\nafter\r\n",
                 0) +
         kPrompt);
    engine_->screenshot().setScreenshotMode(true);
    const auto lines = frameLines();
    ASSERT_GE(lines.size(), 8u);
    // Row 1 holds 60 dashes, a space and the first 19 characters of the token.
    EXPECT_EQ(lines[1], std::string(60, '-') + " " + std::string(19, '#'));
    EXPECT_EQ(lines[2], std::string(25, '#'));
    EXPECT_EQ(lines[3], "plain line");
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(lines[row], std::string(80, '#')) << row;
    EXPECT_EQ(lines[7], "after");
    for (const auto& cell : last_.cellsOfRow(2)) {
        EXPECT_EQ(cell.background, (TermEngine::RGB{59, 65, 76}));
        EXPECT_TRUE(cell.text.empty());
    }
}

// Feeds output from inside the walk, at a summary row (drawn without the engine lock).
struct RacingVisitor : RecordingVisitor {
    TerminalEngine* engine = nullptr;
    bool fed = false;
    void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row,
                   const std::uint32_t* codepoints, std::size_t count, TermEngine::RGB fg,
                   std::optional<TermEngine::RGB> bg, CellFlags flags,
                   std::optional<TermEngine::RGB> underlineColor) override {
        RecordingVisitor::visitCell(column, row, codepoints, count, fg, bg, flags, underlineColor);
        if (!fed && count == 1 && codepoints[0] == U'⋯') {
            fed = true;
            engine->feedOutputText("more");
        }
    }
};

TEST_F(ScreenshotMode, OutputDuringAFrameLeavesItEmpty) {
    feed(command("ls", "a\r\nb\r\n", 0) + kPrompt);
    engine_->folds().toggleLastCommandFold();
    engine_->screenshot().setScreenshotMode(true);
    RacingVisitor visitor;
    visitor.engine = engine_.get();
    engine_->visitFrame(visitor, true);
    ASSERT_EQ(visitor.calls,
              (std::vector<std::string>{"setSearchSpans", "beginFrame", "beginFrame", "endFrame"}));
    EXPECT_TRUE(visitor.fed);
    EXPECT_FALSE(visitor.headers.back().cursor.visible);
}

}  // namespace
