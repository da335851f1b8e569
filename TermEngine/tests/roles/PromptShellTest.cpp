// The prompt's command line at a real interactive bash with the shipped shell integration, on a
// pseudo-terminal: read back what was typed, replace it, move the cursor by a click, and run what
// the line became.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/tests/links/PtyProgram.h"

namespace TermEngine::Testing {
namespace {

using namespace std::chrono_literals;
using TermEngine::TerminalEngine;

// The shell integration the application ships.
const std::filesystem::path kIntegration =
    std::filesystem::path(OMBRY_SHELL_INTEGRATION_SOURCE) / "bash/ombry.bash";

class BashPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        // The user's own startup file, which the integration reads first.
        std::ofstream(tree_.path / ".bashrc") << "unset HISTFILE\nPS1='ombry$ '\n";
        engine_ = std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kPaneScrollbackBytes);
        engine_->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
            false, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 200, false, {}, {}));
        engine_->commandLine().enableShellCommandHints();
        process_ = TermPTY::PTYProcess::create(
            "/bin/bash", {"bash", "--noprofile", "--rcfile", kIntegration.string(), "-i"},
            TermPTY::SessionTransportSize{80, 24, 640, 384}, tree_.path.string(),
            {{"HOME", tree_.path.string()},
             {"PATH", "/usr/bin:/bin"},
             {"INPUTRC", "/dev/null"},
             {"LANG", "C.UTF-8"},
             {"TERM", "xterm-256color"}});
        std::weak_ptr<TermPTY::PTYProcess> weakProcess = process_;
        engine_->writeToPTY = [weakProcess](TerminalEngine::Bytes bytes) {
            if (auto process = weakProcess.lock()) process->write(bytes);
        };
        std::weak_ptr<TerminalEngine> weakEngine = engine_;
        process_->onOutput = [weakEngine](TermPTY::SessionTransport::Bytes bytes) {
            if (auto engine = weakEngine.lock()) engine->feedOutput(bytes);
        };
        // Typing before readline took the terminal over would be echoed by the terminal itself:
        // wait for the input mark at the end of the prompt readline draws.
        // The process's queue may still feed the engine after the test: the flag is shared.
        engine_->onEvent = [started = inputStarted_](const TermEngine::Event& event) {
            if (std::holds_alternative<TermEngine::Event::InputStarted>(event.payload))
                *started = true;
        };
        process_->start();
        ASSERT_TRUE(waitUntil([&] { return inputStarted_->load(); }));
    }
    void TearDown() override {
        process_->write(std::string_view("\x03exit\r"));
        process_->terminate();
    }

    template <typename Condition>
    bool waitUntil(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    bool showsLine(const std::string& text) {
        const std::vector<std::string> lines = engine_->viewportLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    void press(std::uint32_t key) {
        TermEngine::KeyInput input;
        input.key = key;
        ASSERT_TRUE(engine_->send(input));
    }

    TemporaryTree tree_;
    std::shared_ptr<std::atomic<bool>> inputStarted_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<TerminalEngine> engine_;
    std::shared_ptr<TermPTY::PTYProcess> process_;
};

TEST_F(BashPrompt, TypedLineIsReadReplacedAndRun) {
    ASSERT_TRUE(engine_->insertText("echo typed-away"));
    ASSERT_TRUE(
        waitUntil([&] { return engine_->commandLine().promptCommandLine() == "echo typed-away"; }));
    // The cursor in the middle of the typed text: the replacement first walks to its end.
    for (int i = 0; i < 5; ++i) press(TermEngine::TesseltKeyRaw::arrowLeft);
    // Once bash moved it, a click after the text is five cells to the right.
    ASSERT_TRUE(waitUntil([&] { return engine_->commandLine().promptCursorOffset(79, 0) == 5; }));

    ASSERT_TRUE(engine_->commandLine().replaceCommandLine("echo replaced-$((6 * 7))"));
    ASSERT_TRUE(waitUntil([&] {
        return engine_->commandLine().promptCommandLine() == "echo replaced-$((6 * 7))";
    })) << ::testing::PrintToString(engine_->viewportLines());
    press(TermEngine::TesseltKeyRaw::enter);
    ASSERT_TRUE(waitUntil([&] { return showsLine("replaced-42"); }))
        << ::testing::PrintToString(engine_->viewportLines());
    EXPECT_FALSE(showsLine("typed-away"));
}

TEST_F(BashPrompt, AClickMovesTheShellCursorThere) {
    ASSERT_TRUE(engine_->insertText("echo abc"));
    ASSERT_TRUE(
        waitUntil([&] { return engine_->commandLine().promptCommandLine() == "echo abc"; }));
    // "ombry$ " is 7 columns: the typed text starts in column 7; click on the "a".
    const std::vector<std::string> lines = engine_->viewportLines();
    const auto row = static_cast<std::int64_t>(
        std::find(lines.begin(), lines.end(), "ombry$ echo abc") - lines.begin());
    ASSERT_LT(row, 24) << ::testing::PrintToString(lines);
    EXPECT_EQ(engine_->commandLine().promptCursorOffset(3, row), std::nullopt);  // the prompt
    const std::optional<std::int64_t> offset = engine_->commandLine().promptCursorOffset(12, row);
    ASSERT_EQ(offset, -3);
    for (std::int64_t i = 0; i < -*offset; ++i) press(TermEngine::TesseltKeyRaw::arrowLeft);
    ASSERT_TRUE(engine_->insertText("X"));
    ASSERT_TRUE(waitUntil([&] {
        return engine_->commandLine().promptCommandLine() == "echo Xabc";
    })) << ::testing::PrintToString(engine_->viewportLines());
    // The hovered command is the line, with the pointer's place in it.
    const auto hovered = engine_->commandLine().commandText(13, row);
    ASSERT_TRUE(hovered.has_value());
    EXPECT_EQ(hovered->line, "echo Xabc");
    EXPECT_EQ(hovered->offset, 6);
}

}  // namespace
}  // namespace TermEngine::Testing
