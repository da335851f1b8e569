// The command line at a prompt marked by shell integration: reading it, the bytes that replace
// it, where a click moves the shell's cursor, and the hovered command.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"

namespace TermEngine::Testing {
namespace {

using CellRole = TermEngine::CellRole;
using HoveredCommand = TermEngine::PromptCommandLine::HoveredCommand;

const std::string kDeletes(std::size_t count) {
    return std::string(count, '\x7f');
}

class PromptCommandLine : public EngineFixture {
  protected:
    // A finished command, then a prompt (on row 2) with the text typed after it.
    void typeAtPrompt(const std::string& typed) {
        feed(command("ls", "out", 0) + kPrompt + typed);
        takeWritten();
    }
    static constexpr std::int64_t kRow = 2;
};

TEST_F(PromptCommandLine, RolesAndTheTypedLineReadBack) {
    EXPECT_EQ(engine_->commandLine().promptCommandLine(), std::nullopt);
    typeAtPrompt("git status");
    EXPECT_EQ(engine_->commandLine().promptCommandLine(), "git status");
    EXPECT_EQ(engine_->commandLine().cellRole(0, kRow), CellRole::prompt);
    EXPECT_EQ(engine_->commandLine().cellRole(2, kRow), CellRole::input);
    EXPECT_EQ(engine_->commandLine().cellRole(0, 1), CellRole::output);
    EXPECT_EQ(engine_->commandLine().cellRole(80, kRow), std::nullopt);
    EXPECT_EQ(engine_->commandLine().cellRole(0, -1), std::nullopt);
}

TEST_F(PromptCommandLine, ReplacementErasesTheTypedTextAndTypesTheNewOne) {
    typeAtPrompt("git status");
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine("echo hi"));
    EXPECT_EQ(takeWritten(), kDeletes(10) + "echo hi");

    // With the cursor inside the text it first moves to the end.
    feed("\x1b[4D");
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine("make"));
    EXPECT_EQ(takeWritten(), "\x1b[C\x1b[C\x1b[C\x1b[C" + kDeletes(10) + "make");

    // Empty text only erases.
    feed("\x1b[4C");
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine(""));
    EXPECT_EQ(takeWritten(), kDeletes(10));
}

TEST_F(PromptCommandLine, AWideCharacterIsOneStepAndOneDelete) {
    typeAtPrompt("\xe6\x97\xa5\xe6\x9c\xac x");
    feed("\x1b[6D");  // onto the first wide character
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine("y"));
    EXPECT_EQ(takeWritten(), "\x1b[C\x1b[C\x1b[C\x1b[C" + kDeletes(4) + "y");
}

TEST_F(PromptCommandLine, ReplacementWithoutTypedInputOrWithUnsafeTextSendsNoErasure) {
    typeAtPrompt("");
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine("ls"));
    EXPECT_EQ(takeWritten(), "ls");
    ASSERT_TRUE(engine_->commandLine().replaceCommandLine(""));
    EXPECT_EQ(takeWritten(), "");
    for (const std::string& unsafe :
         {std::string("ls\rrm -rf x"), std::string("\x1b[201~"), std::string(70'000, 'a')}) {
        EXPECT_FALSE(engine_->commandLine().replaceCommandLine(unsafe));
    }
    EXPECT_EQ(takeWritten(), "");
}

TEST_F(PromptCommandLine, ReplacementNeedsAPromptAndAnAdmittingProgram) {
    EXPECT_FALSE(engine_->commandLine().replaceCommandLine("ls"));
    typeAtPrompt("abc");
    engine_->admitInputToPTY = [](TermEngine::TerminalEngine::Bytes) { return false; };
    EXPECT_FALSE(engine_->commandLine().replaceCommandLine("ls"));
    EXPECT_EQ(takeWritten(), "");
}

TEST_F(PromptCommandLine, ClicksMoveTheCursorWithinTheCommandLine) {
    typeAtPrompt("git status");  // cursor in column 12
    struct Case {
        std::int64_t column;
        std::int64_t row;
        std::optional<std::int64_t> offset;
        const char* label;
    };
    const Case atEnd[] = {
        {12, kRow, 0, "on the cursor"},
        {2, kRow, -10, "on the first typed character"},
        {0, kRow, std::nullopt, "on the prompt"},
        {40, kRow, 0, "empty space after the text, cursor at its end"},
        {5, kRow + 1, std::nullopt, "empty space on the next row"},
        {1, 1, std::nullopt, "on output text"},
    };
    for (const Case& c : atEnd)
        EXPECT_EQ(engine_->commandLine().promptCursorOffset(c.column, c.row), c.offset) << c.label;
    feed("\x1b[4D");  // cursor in column 8
    EXPECT_EQ(engine_->commandLine().promptCursorOffset(40, kRow), 4);
    EXPECT_EQ(engine_->commandLine().promptCursorOffset(5, kRow + 1), 4);
    EXPECT_EQ(engine_->commandLine().promptCursorOffset(10, kRow), 2);
}

TEST_F(PromptCommandLine, ClicksFiftyRowsAwayMoveNothing) {
    // Two earlier command lines, about 60 and 30 rows above the prompt.
    feed(command("far", filler(28), 0) + command("near", filler(28), 0));
    feed(std::string(kPrompt) + "ls");
    // Each is scrolled to the top of the view and clicked on its second typed character.
    const auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    auto offsetAtPrompt = [&](std::int64_t promptRow) {
        const std::int64_t bottomTop = blocks.back().promptRow - 23;
        engine_->scroll(promptRow - bottomTop);
        const auto offset = engine_->commandLine().promptCursorOffset(3, 0);
        engine_->scrollToBottom();
        return offset;
    };
    // The near command line is in reach (a long way left); the far one is not.
    const std::optional<std::int64_t> near = offsetAtPrompt(blocks[1].promptRow);
    ASSERT_TRUE(near.has_value());
    EXPECT_LT(*near, -2000);
    EXPECT_EQ(offsetAtPrompt(blocks[0].promptRow), std::nullopt);
}

TEST_F(PromptCommandLine, HoveredCommandIsTheTypedLineFromTheInputStart) {
    typeAtPrompt("git status   ");
    EXPECT_EQ(engine_->commandLine().commandText(4, kRow), (HoveredCommand{"git status", 2}));
    EXPECT_EQ(engine_->commandLine().commandText(13, kRow), std::nullopt);  // a trailing blank
    EXPECT_EQ(engine_->commandLine().commandText(0, kRow), std::nullopt);   // the prompt
    EXPECT_EQ(engine_->commandLine().commandText(1, 1), std::nullopt);      // output
}

TEST_F(PromptCommandLine, HoveredCommandCountsGraphemeClustersOnTheHoveredRowOnly) {
    // Two "e" with a combining acute accent, one cell each.
    typeAtPrompt(
        "e\xcc\x81"
        "e\xcc\x81 ls");
    EXPECT_EQ(engine_->commandLine().commandText(5, kRow), (HoveredCommand{"e\xcc\x81"
                                                                           "e\xcc\x81 ls",
                                                                           3}));
    // A command that wraps: the row under the pointer holds its own part.
    feed("\r\n" + std::string(kPrompt) + "echo " + std::string(73, 'a') + "bcd");
    EXPECT_EQ(engine_->commandLine().commandText(1, kRow + 2), (HoveredCommand{"bcd", 1}));
}

}  // namespace
}  // namespace TermEngine::Testing
