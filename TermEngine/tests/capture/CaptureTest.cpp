// Offscreen captures on a real core: what a capture holds of a session, that it ignores the
// pane's scroll position, its row limit and width, the refusals, captures that race with output,
// and the text export built on it.
#include <gtest/gtest.h>

#include "TermEngine/export/CaptureTextExport.h"
#include "TermEngine/export/ScreenshotTextCollector.h"
#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::CaptureTextExport;
using TermEngine::CellFlags;
using TermEngine::ScreenshotTextCollector;
using Capture = TermEngine::SessionCaptures::CaptureResult;

namespace {

// Calls a hook at one point of the walk (without the engine lock held there).
struct HookedCollector : ScreenshotTextCollector {
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    int begun = 0;
    void beginFrame(const TermEngine::FrameHeader& header) override {
        ++begun;
        ScreenshotTextCollector::beginFrame(header);
        if (onBegin) onBegin();
    }
    void endFrame() override {
        if (onEnd) onEnd();
    }
};

class CaptureTest : public EngineFixture {
  protected:
    // The rest of a command typed at the prompt already shown, and the next prompt.
    static std::string typedAtPrompt(const std::string& line, const std::string& output) {
        return command(line, output, 0).substr(std::string(kPrompt).size()) + kPrompt;
    }
    // Three commands, the first two with enough output to push rows into the scrollback, then
    // the open prompt.
    void threeCommands() {
        feed(command("seq one", filler(20, "one"), 0) + command("seq two", filler(15, "two"), 1) +
             command("echo done", "done\r\n", 0) + kPrompt);
    }
    std::vector<std::string> expectedThreeCommands() const {
        std::vector<std::string> lines{"$ seq one"};
        for (int i = 0; i < 20; ++i) lines.push_back("one " + std::to_string(i));
        lines.push_back("$ seq two");
        for (int i = 0; i < 15; ++i) lines.push_back("two " + std::to_string(i));
        lines.push_back("$ echo done");
        lines.push_back("done");
        return lines;
    }
    std::pair<std::optional<Capture>, std::string> capture(std::int64_t maxRows = 100'000) {
        ScreenshotTextCollector collector;
        const auto result = engine_->captures().captureFrame(collector, maxRows);
        return {result, collector.plainText()};
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return text;
    }
};

TEST_F(CaptureTest, HoldsExactlyTheBlocksWhereverThePaneIsScrolled) {
    threeCommands();
    const auto [bottom, text] = capture();
    ASSERT_TRUE(bottom.has_value());
    EXPECT_EQ(text, joined(expectedThreeCommands()));
    EXPECT_EQ(*bottom, (Capture{11, 39, false}));
    // Scrolled in the core's viewport, and scrolled through the fold view in screenshot mode.
    engine_->scroll(-1000);
    EXPECT_GT(rowsBelowViewport(), 0);
    EXPECT_EQ(capture(), std::make_pair(bottom, text));
    engine_->scrollToBottom();
    engine_->screenshot().setScreenshotMode(true);
    engine_->screenshot().setScreenshotTopInsetRows(3);
    RecordingVisitor frame;
    engine_->visitFrame(frame, true);
    engine_->scroll(-10);
    EXPECT_EQ(capture(), std::make_pair(bottom, text));
    // The capture put the view's state back.
    EXPECT_EQ(engine_->folds().foldStateSnapshot().scrollFromBottom, 10);
    EXPECT_EQ(engine_->screenshot().screenshotTopInsetRows(), 3);
    engine_->screenshot().setScreenshotMode(false);
    EXPECT_FALSE(engine_->screenshot().screenshotModeOn());
}

TEST_F(CaptureTest, KeepsTheNewestRowsUnderItsLimit) {
    threeCommands();
    RecordingVisitor visitor;
    const auto result = engine_->captures().captureFrame(visitor, 5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (Capture{11, 5, true}));
    ASSERT_EQ(visitor.headers.size(), 1u);
    EXPECT_EQ(visitor.headers[0].rows, 5);
    EXPECT_EQ(visitor.headers[0].cols, 80);
    EXPECT_FALSE(visitor.headers[0].cursor.visible);
    EXPECT_EQ(visitor.calls, (std::vector<std::string>{"beginFrame", "endFrame"}));
    EXPECT_TRUE(visitor.markers.empty());
    EXPECT_EQ(visitor.textRows(),
              (std::vector<std::string>{"two 12", "two 13", "two 14", "$ echo done", "done"}));
    // A limit of zero walks nothing.
    RecordingVisitor none;
    EXPECT_EQ(engine_->captures().captureFrame(none, 0), (Capture{1, 0, true}));
    EXPECT_EQ(none.headers.at(0).rows, 0);
}

TEST_F(CaptureTest, ShowsFoldsExclusionsAndMasksAsScreenshotModeWould) {
    const std::string token = "ghp_" + std::string(36, 'A');
    feed(command("build", filler(6, "step"), 0));
    feed(command("cat creds", "password hunter2\r\n", 0) + kPrompt);
    engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                            "cat creds");
    feed(typedAtPrompt("echo token", token + "\r\n"));
    engine_->folds().toggleFoldAtPromptRow(0);
    const auto [result, text] = capture();
    ASSERT_TRUE(result.has_value());
    // The folded block as its screenshot summary, the excluded output gone, the token masked.
    const std::string masked = [] {
        std::string blocks;
        for (int i = 0; i < 40; ++i) blocks += "\u2588";
        return blocks;
    }();
    EXPECT_EQ(text, "$ build\n  \u22ef 6 lines\n$ cat creds\n$ echo token\n" + masked);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(result->columns, 40);
}

TEST_F(CaptureTest, MeasuresTheWidthOfWhatItDrew) {
    feed(command("x", "ab\xe4\xb8\xad\r\n", 0) + kPrompt);
    EXPECT_EQ(capture().first->columns, 4);
    // Replaced command rows count their letters, not their trailing spaces.
    engine_->screenshot().setScreenshotAnonymizesPrompts(false);
    EXPECT_EQ(capture().first->columns, 4);
}

TEST_F(CaptureTest, NothingToCaptureLeavesTheVisitorUntouched) {
    HookedCollector visitor;
    // Only the empty prompt.
    feed(kPrompt);
    EXPECT_EQ(engine_->captures().captureFrame(visitor, 100), std::nullopt);
    // A full-screen program on the alternate screen.
    feed(typedAtPrompt("ls", "a\r\n") + "vim\r\n\x1b[?1049hediting");
    EXPECT_EQ(engine_->captures().captureFrame(visitor, 100), std::nullopt);
    feed("\x1b[?1049l");
    EXPECT_EQ(capture().second, "$ ls\na");
    // A pending review after a resize threw hidden parts away.
    engine_->screenshot().setScreenshotMode(true);
    RecordingVisitor frame;
    engine_->visitFrame(frame, true);
    ASSERT_TRUE(
        engine_->screenshot().toggleScreenshotHidden(TermEngine::ScreenshotHiddenPart::output, 0));
    engine_->resize(70, 24, 8, 16);
    ASSERT_TRUE(engine_->screenshot().screenshotNeedsReview());
    EXPECT_EQ(engine_->captures().captureFrame(visitor, 100), std::nullopt);
    EXPECT_EQ(visitor.begun, 0);
}

TEST_F(CaptureTest, OutputDuringTheCaptureMakesItAbsent) {
    threeCommands();
    for (const bool atBegin : {true, false}) {
        HookedCollector visitor;
        auto output = [this] { feed("late output\r\n"); };
        (atBegin ? visitor.onBegin : visitor.onEnd) = output;
        EXPECT_EQ(engine_->captures().captureFrame(visitor, 100), std::nullopt) << atBegin;
        // Output before the walk leaves every row empty.
        if (atBegin) {
            EXPECT_TRUE(visitor.rows.empty());
        }
    }
    EXPECT_TRUE(capture().first.has_value());
}

TEST_F(CaptureTest, TextExportNeedsScreenshotModeAndASteadyRevision) {
    threeCommands();
    EXPECT_EQ(CaptureTextExport::make(engine_->captures(), engine_->screenshot()), std::nullopt);
    engine_->screenshot().setScreenshotMode(true);
    const auto exported = CaptureTextExport::make(engine_->captures(), engine_->screenshot());
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->plainText, joined(expectedThreeCommands()));
    EXPECT_EQ(exported->markdown, "```console\n" + exported->plainText + "\n```");
    EXPECT_NE(
        exported->html.find(">$ </span><span style=\"font-weight:bold\">seq one</span>\none 0\n"),
        std::string::npos)
        << exported->html;
    EXPECT_EQ(exported->capture, (Capture{11, 39, false}));
}

}  // namespace
