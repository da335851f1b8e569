// Excluded outputs on a real core: the request and its refusals, the ranges through scrolling,
// reflow and trimming, and every feature that hands text out refusing or masking.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;

namespace {

class ExcludedOutputs : public EngineFixture {
  protected:
    void excludeLast(const std::string& commandText) {
        engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                                commandText);
    }
    // Viewport rows the ordinary walk offers without cells.
    std::vector<std::uint16_t> rowsWithCells() {
        RecordingVisitor visitor;
        engine_->visitFrame(visitor, true);
        std::vector<std::uint16_t> rows;
        for (const auto& cell : visitor.cells) {
            if (rows.empty() || rows.back() != cell.row.row) rows.push_back(cell.row.row);
        }
        return rows;
    }
};

TEST_F(ExcludedOutputs, ExactlyTheOutputRowsAreExcludedAndMasked) {
    feed(command("cat creds", filler(20, "secret"), 0) + kPrompt);
    EXPECT_EQ(engine_->outputText().lastCommandOutput("cat creds")->substr(0, 8), "secret 0");
    const std::uint64_t masks = engine_->exclusions().outputMaskRevision();
    excludeLast("cat creds");
    EXPECT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_EQ(engine_->exclusions().outputMaskRevision(), masks + 1);
    const auto state = engine_->exclusions().screenshotStateSnapshot();
    ASSERT_EQ(state.excludedOutputs.size(), 1u);
    // Rows 1..20 are the output; the prompt rows 0 and 21 keep their cells.
    EXPECT_EQ(rowsWithCells(), (std::vector<std::uint16_t>{0, 21}));
    EXPECT_EQ(engine_->outputText().lastCommandOutput("cat creds"), std::nullopt);
    EXPECT_EQ(engine_->outputText().commandOutput(0, 5), std::nullopt);
    // Scrolling keeps the mask on the same text.
    // Ten more rows: the viewport starts at screen row 8, so rows 8..20 (viewport 0..12) stay
    // masked.
    feed(filler(10));
    EXPECT_EQ(rowsWithCells().front(), 13);
    // The fold view leaves the excluded rows out.
    feed(command("more", "m\r\n", 0) + kPrompt);
    engine_->folds().toggleLastCommandFold();
    for (const auto& row : TermEngine::TerminalEngineTestAccess::allViewRows(*engine_)) {
        if (row.kind == TermEngine::ViewRow::Kind::row) {
            EXPECT_TRUE(row.first == 0 || row.first > 20) << row.first;
        }
    }
}

TEST_F(ExcludedOutputs, MismatchesLeaveTheExclusionsUnresolvableAndEverythingRefused) {
    feed(command("cat creds", filler(5), 0) + kPrompt);
    const std::uint64_t stale = engine_->screenshot().screenshotGridRevision();
    feed(" ");
    engine_->screenshot().excludeLastOutput(stale, "cat creds");
    EXPECT_TRUE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_TRUE(rowsWithCells().empty());
    EXPECT_EQ(engine_->outputText().lastCommandOutput("cat creds"), std::nullopt);
    engine_->screenshot().setScreenshotMode(true);
    EXPECT_TRUE(engine_->screenshot().screenshotNeedsReview());
    EXPECT_EQ(engine_->screenshot().screenshotRevision(), std::nullopt);
    // On the alternate screen nothing counts as excluded.
    engine_->screenshot().setScreenshotMode(false);
    feed("\x1b[?1049hfull screen");
    EXPECT_FALSE(rowsWithCells().empty());
}

TEST_F(ExcludedOutputs, RequestsThatCannotBeRecorded) {
    const struct {
        const char* name;
        std::string text;
        const char* command;
        bool unresolved;
    } cases[] = {
        {"wrong command", command("ls", "a\r\n", 0) + kPrompt, "ls ", true},
        {"no output", command("cd /", "", 0) + kPrompt, "cd /", false},
        {"running", command("ls", "a\r\n", 0) + kPrompt + "sleep 9\r\n\x1b]133;C\x07", "ls", true},
        {"alternate screen", command("ls", "a\r\n", 0) + kPrompt + "\x1b[?1049h", "ls", true},
        {"one block", std::string(kPrompt), "", true},
    };
    for (const auto& c : cases) {
        SetUp();
        feed(c.text);
        const auto before = engine_->exclusions().screenshotStateSnapshot();
        excludeLast(c.command);
        const auto after = engine_->exclusions().screenshotStateSnapshot();
        EXPECT_EQ(after.hasUnresolvedExclusion, c.unresolved) << c.name;
        EXPECT_TRUE(after.excludedOutputs.empty()) << c.name;
        EXPECT_EQ(after.revision, before.revision + 1) << c.name;
        EXPECT_EQ(after.outputMaskRevision, before.outputMaskRevision + 1) << c.name;
    }
}

TEST_F(ExcludedOutputs, TheSixtyFifthRequestIsUnresolved) {
    for (int i = 0; i < 64; ++i) {
        feed(command("out", "x\r\n", 0) + kPrompt);
        excludeLast("out");
    }
    EXPECT_EQ(engine_->exclusions().screenshotStateSnapshot().excludedOutputs.size(), 64u);
    EXPECT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    feed(command("out", "x\r\n", 0) + kPrompt);
    excludeLast("out");
    EXPECT_TRUE(engine_->exclusions().hasUnresolvedOutputExclusion());
}

TEST_F(ExcludedOutputs, ReflowKeepsTheRangeOnTheSameText) {
    feed(command("cat", std::string(70, 's') + "\r\n", 0) + kPrompt);
    excludeLast("cat");
    engine_->resize(40, 24, 8, 16);
    // The 70-character line now takes screen rows 1 and 2; both stay excluded, the prompt rows
    // above and below do not (blank rows below make room, so the viewport still starts at
    // screen row 0).
    EXPECT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_EQ(rowsWithCells(), (std::vector<std::uint16_t>{0, 3}));
}

TEST_F(ExcludedOutputs, TrimmedExclusionsCoverWhatIsLeftAndVanishWithTheirRows) {
    // The core trims whole pages: a long output loses its first rows (and its prompt) first.
    feed(command("cat", filler(8000, "secret"), 0) + kPrompt);
    excludeLast("cat");
    ASSERT_EQ(engine_->exclusions().screenshotStateSnapshot().excludedOutputs.size(), 1u);
    for (int i = 0; i < 200 && engine_->folds().commandBlocks().size() > 1; ++i) feed(filler(2000));
    ASSERT_EQ(engine_->folds().commandBlocks().size(), 1u);  // the command's prompt row is gone
    ASSERT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    engine_->scroll(-(std::int64_t{1} << 30));
    EXPECT_TRUE(rowsWithCells().empty());
    // Once every excluded row is gone the exclusion covers nothing and is dropped.
    for (int i = 0; i < 200 && !engine_->folds().commandBlocks().empty(); ++i) feed(filler(2000));
    feed(filler(50));
    EXPECT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_TRUE(engine_->exclusions().screenshotStateSnapshot().excludedOutputs.empty());
    EXPECT_EQ(rowsWithCells().size(), 24u);
}

TEST_F(ExcludedOutputs, LastOutputSecretScanBounds) {
    auto scan = [&](const std::string& output) {
        SetUp();
        feed(command("show", output, 0) + kPrompt);
        return engine_->outputText().lastOutputContainsSecret([] { return true; });
    };
    std::string middle = filler(19) + "TOKEN=abc\r\n" + filler(20);
    EXPECT_FALSE(scan(middle));
    EXPECT_TRUE(scan(filler(39) + "TOKEN=abc\r\n"));
    EXPECT_TRUE(scan(filler(3) + "TOKEN=abc\r\n"));
    // Split over two soft-wrapped rows it is one line; over two lines it is not a secret.
    EXPECT_TRUE(scan(std::string(76, ' ') + "ghp_abcdefghijklmnopqrstuvwxyz\r\n"));
    EXPECT_FALSE(scan("ghp_abcdefghij\r\nklmnopqrstuvwxyz\r\n"));
    EXPECT_FALSE(scan(""));
    SetUp();
    feed(command("show", "TOKEN=abc\r\n", 0) + kPrompt);
    EXPECT_FALSE(engine_->outputText().lastOutputContainsSecret([] { return false; }));
    engine_->screenshot().setScreenshotMode(true);
    EXPECT_FALSE(engine_->outputText().lastOutputContainsSecret([] { return true; }));
}

TEST_F(ExcludedOutputs, SelectionTextRefusesExcludedRows) {
    feed(command("one", "alpha\r\n", 0) + command("two", "beta\r\n", 0) + kPrompt);
    EXPECT_EQ(engine_->outputText().commandOutput(2, 1), "alpha");
    EXPECT_EQ(engine_->outputText().lastCommandOutput("two"), "beta");
    EXPECT_EQ(engine_->outputText().lastCommandOutput("two "), std::nullopt);
    excludeLast("two");
    EXPECT_EQ(engine_->outputText().commandOutput(2, 1), "alpha");
    EXPECT_EQ(engine_->outputText().commandOutput(2, 3), std::nullopt);
}

TEST(ExcludedOutputsTeardown, EnginesWithExclusionsTearDownCleanly) {
    for (int round = 0; round < 3; ++round) {
        auto engine =
            std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes);
        engine->feedOutputText(command("a", "x\r\n", 0) + kPrompt);
        engine->screenshot().excludeLastOutput(engine->screenshot().screenshotGridRevision(), "a");
        const auto snapshot =
            engine->exclusions().screenshotStateSnapshot();  // shares the exclusion past the engine
        engine->resize(50, 10, 8, 16);
        engine->feedOutputText(filler(round * 5000));
        engine.reset();
        EXPECT_EQ(snapshot.excludedOutputs.size(), 1u);
    }
}

}  // namespace
