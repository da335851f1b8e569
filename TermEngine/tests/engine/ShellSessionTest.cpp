// Real interactive shells (bash and zsh) on a pseudo-terminal drive an engine: the prompt reads
// back through the screen queries, shell-integration marks become command events and blocks with
// outcomes, and full-screen programs (vim, less) count as alternate-screen use.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/export/ScreenshotTextCollector.h"
#include "pty/process/PTYProcess.h"

using TermEngine::Event;
using TermEngine::TerminalEngine;
using namespace std::chrono_literals;

namespace {

// Bash prints PS0 after reading a command and before running it, and runs PROMPT_COMMAND before
// each prompt, so a command yields the marks C, output, D with its status, A, prompt, B. The
// status is saved first because the test and printf after it would overwrite $?. __ran is unset at
// the first prompt, which keeps an end mark from appearing before a command has run. The \[ and \]
// tell readline that the marks take no columns.
constexpr const char* kRcFile = R"rc(
unset HISTFILE
PS1='\[\e]133;A\a\]ombry$ \[\e]133;B\a\]'
PS0='\e]133;C\a'
PROMPT_COMMAND='__status=$?; [ -n "$__ran" ] && printf "\e]133;D;%s\a" "$__status"; __ran=1'
)rc";

// Zsh gives the same sequence of marks through preexec and precmd. With PROMPT_SP left on, zsh
// would print filler ahead of the prompt to preserve a partial line, and that would mix with the
// rows the tests read. %{ and %} mark the escapes as zero width, as \[ and \] do in bash.
constexpr const char* kZshRcFile = R"rc(
unsetopt PROMPT_SP
unset HISTFILE
PS1=$'%{\e]133;A\a%}ombry$ %{\e]133;B\a%}'
preexec() { printf '\e]133;C\a' }
precmd() { local s=$?; [[ -n $__ran ]] && printf '\e]133;D;%s\a' $s; __ran=1 }
)rc";

// Owns one new directory for the lifetime of a fixture. The shell's startup files, home and
// working directory live there, so tests don't share files.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-engine-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string
        // rather than a literal.
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The error_code overload doesn't throw on file system errors, and an exception leaving a
        // destructor would end the whole test run.
        std::filesystem::remove_all(path, ignored);
    }
};

// Each test gets its own shell, engine and folder. Keys travel from the engine through writeToPTY
// to the process, and output comes back through onOutput into feedOutput. The shell runs on its
// own time, so tests poll the engine or wait on the event log instead of expecting a result right
// after sending input.
class BashSession : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the shell reads it.
        std::ofstream(folder_.path / "rc") << kRcFile;
        start("/bin/bash",
              {"bash", "--noprofile", "--rcfile", (folder_.path / "rc").string(), "-i"}, {});
    }

    void start(const std::string& program, const std::vector<std::string>& arguments,
               const TermPTY::PTYProcess::Environment& extra) {
        engine_ = std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kPaneScrollbackBytes);
        engine_->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
            false, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 200, false, {}, {}));
        // HOME points into the temporary folder and INPUTRC at an empty file, so a developer's own
        // dotfiles and key bindings don't change what appears on the screen.
        TermPTY::PTYProcess::Environment environment{{"HOME", folder_.path.string()},
                                                     {"PATH", "/usr/bin:/bin"},
                                                     {"INPUTRC", "/dev/null"},
                                                     {"LANG", "C.UTF-8"},
                                                     {"TERM", "xterm-256color"}};
        // Assigning by name adds a variable or replaces the default above; ZshSession uses this to
        // add ZDOTDIR.
        for (const auto& [name, value] : extra) environment[name] = value;
        // The 80 by 24 here must match the engine's grid, otherwise the shell would wrap lines at
        // a different width than the engine.
        process_ = TermPTY::PTYProcess::create(program, arguments,
                                               TermPTY::SessionTransportSize{80, 24, 640, 384},
                                               folder_.path.string(), environment);
        // Engine and process each hold a callback that reaches the other. Strong pointers in both
        // would form a cycle that keeps the two alive for good; with weak ones, bytes that arrive
        // after the other side is gone are dropped.
        std::weak_ptr<TermPTY::PTYProcess> weakProcess = process_;
        engine_->writeToPTY = [weakProcess](TerminalEngine::Bytes bytes) {
            if (auto process = weakProcess.lock()) process->write(bytes);
        };
        // The process's queue may still feed the engine after the test ends: its events go to
        // a log the handler shares, never to the fixture.
        engine_->onEvent = [log = log_](const Event& event) {
            std::lock_guard guard(log->mutex);
            log->events.push_back(event);
            log->changed.notify_all();
        };
        std::weak_ptr<TerminalEngine> weakEngine = engine_;
        process_->onOutput = [weakEngine](TermPTY::SessionTransport::Bytes bytes) {
            if (auto engine = weakEngine.lock()) engine->feedOutput(bytes);
        };
        // Started last, so that the first prompt finds both callbacks in place.
        process_->start();
    }

    void TearDown() override {
        process_->write(std::string_view("exit\r"));
        process_->terminate();
        process_.reset();
    }

    // Compares whole viewport rows, so a row scrolled out of view or with further text doesn't
    // match. The blank after the prompt isn't part of the row text: an idle prompt reads "ombry$",
    // while one with a command reads "ombry$ echo plain".
    bool waitForLine(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& line : engine_->viewportLines()) {
                if (line == text) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // A failed ASSERT here returns from this helper and marks the test as failed, but the calling
    // test continues with its next statement.
    void run(const std::string& line) {
        ASSERT_TRUE(engine_->insertCommand(line));
        TermEngine::KeyInput enter;
        enter.key = TermEngine::TesseltKeyRaw::enter;
        ASSERT_TRUE(engine_->send(enter));
    }

    template <typename Condition>
    bool waitUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The outcome of the block before the newest prompt, once the next prompt closed it.
    std::optional<TermEngine::CommandOutcome> lastClosedOutcome(std::size_t blocksAtLeast) {
        // Stays empty if the time runs out, which is why callers check has_value(). blocksAtLeast
        // must be 2 or more, because size() - 2 would wrap around for a single block. With one
        // open prompt before a command, callers pass 1 + 1 = 2, and once the next prompt appears
        // the command is at index 0.
        std::optional<TermEngine::CommandOutcome> outcome;
        waitUntil([&] {
            const auto blocks = engine_->folds().commandBlocks();
            if (blocks.size() >= blocksAtLeast)
                outcome = engine_->folds().outcome(blocks[blocks.size() - 2].promptRow);
            return outcome.has_value();
        });
        return outcome;
    }

    // The log is not emptied between waits, so an equal event from earlier in the test satisfies
    // this at once. The predicate is checked under the lock before sleeping, so an event that
    // arrived before the call isn't missed.
    bool waitForEvent(const Event& event, std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(log_->mutex);
        return log_->changed.wait_for(lock, limit, [&] {
            return std::find(log_->events.begin(), log_->events.end(), event) != log_->events.end();
        });
    }

    // Declared first and therefore destroyed last, after the engine and process members.
    TemporaryFolder folder_;
    std::shared_ptr<TerminalEngine> engine_;
    std::shared_ptr<TermPTY::PTYProcess> process_;
    // The mutex guards events, which the engine's handler appends to while the test's thread
    // searches it.
    struct EventLog {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Event> events;
    };
    std::shared_ptr<EventLog> log_ = std::make_shared<EventLog>();
};

TEST_F(BashSession, PromptReadsBackAndCommandsBecomeBlocksWithExitCodes) {
    ASSERT_TRUE(waitForLine("ombry$")) << ::testing::PrintToString(engine_->viewportLines());
    ASSERT_TRUE(waitForEvent(Event{Event::InputStarted{}}));

    // The parentheses run exit in a subshell, so the status becomes 3 while the interactive shell
    // stays alive for the next prompt.
    ASSERT_TRUE(engine_->insertCommand("echo from-bash; (exit 3)"));
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    ASSERT_TRUE(engine_->send(enter));
    ASSERT_TRUE(waitForEvent(Event{Event::CommandFinished{3}}));
    ASSERT_TRUE(waitForLine("from-bash"));
    ASSERT_TRUE(waitForLine("ombry$ echo from-bash; (exit 3)"));

    // The next prompt closes the command's block; its outcome carries the status and a duration.
    ASSERT_TRUE(waitForEvent(Event{Event::PromptStarted{}}));
    std::optional<TermEngine::CommandOutcome> outcome;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!outcome && std::chrono::steady_clock::now() < end) {
        const auto blocks = engine_->folds().commandBlocks();
        if (blocks.size() >= 2)
            outcome = engine_->folds().outcome(blocks[blocks.size() - 2].promptRow);
        if (!outcome) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->exitCode, 3);
    ASSERT_TRUE(outcome->duration.has_value());
    EXPECT_GE(*outcome->duration, 0.0);
    EXPECT_FALSE(outcome->usedAlternateScreen);
}

TEST_F(BashSession, ClearScreenLeavesOnlyTheRedrawnPrompt) {
    ASSERT_TRUE(waitForLine("ombry$"));
    ASSERT_TRUE(engine_->insertCommand("seq 1 100"));
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    engine_->send(enter);
    ASSERT_TRUE(waitForLine("100"));
    // Seeing 100 on the screen doesn't mean the command is over; the end mark does, so no output
    // of seq can follow the clear.
    ASSERT_TRUE(waitForEvent(Event{Event::CommandFinished{0}}));
    ASSERT_TRUE(engine_->clearScreen());
    // Bash answers the form feed by redrawing its prompt at the top.
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < end) {
        lines = engine_->viewportLines();
        if (lines[0] == "ombry$") break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(lines[0], "ombry$");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;
}

TEST_F(BashSession, FullScreenProgramsCountAsAlternateScreenUse) {
    ASSERT_TRUE(waitForLine("ombry$"));
    std::ofstream(folder_.path / "notes.txt") << "first line\nsecond line\n";
    std::size_t blocks = engine_->folds().commandBlocks().size();
    // The block count is taken again after each program. Starting from 1, less closes its block
    // when the count reaches 2, vim at 3 and the plain echo at 4.
    for (const std::string program : {"less notes.txt", "vim -u NONE -N notes.txt"}) {
        run(program);
        ASSERT_TRUE(waitUntil([&] { return engine_->isAlternateScreenActive(); })) << program;
        ASSERT_TRUE(waitUntil([&] {
            for (const std::string& line : engine_->viewportLines()) {
                if (line.find("second line") != std::string::npos) return true;
            }
            return false;
        })) << program
            << ::testing::PrintToString(engine_->viewportLines());
        // less quits on a single q, whereas vim gets Escape first, to be in normal mode, and then
        // :q with Enter.
        process_->write(std::string_view(program[0] == 'l' ? "q" : "\x1b:q\r"));
        ASSERT_TRUE(waitUntil([&] { return !engine_->isAlternateScreenActive(); })) << program;
        const auto outcome = lastClosedOutcome(blocks + 1);
        ASSERT_TRUE(outcome.has_value()) << program;
        EXPECT_TRUE(outcome->usedAlternateScreen) << program;
        EXPECT_EQ(outcome->exitCode, 0) << program;
        blocks = engine_->folds().commandBlocks().size();
    }
    // A plain command afterwards did not use it.
    run("echo plain");
    const auto outcome = lastClosedOutcome(blocks + 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->usedAlternateScreen);
}

TEST_F(BashSession, LongOutputFoldsAtTheNextPromptAndShowsItsSummary) {
    // Replaces the override from start(); 300 lines of output are well above the 50 given here.
    engine_->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
        true, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 50, false, {}, {}));
    ASSERT_TRUE(waitForLine("ombry$"));
    const std::size_t blocks = engine_->folds().commandBlocks().size();
    run("seq 1 300");
    const auto outcome = lastClosedOutcome(blocks + 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->autoFolded);
    EXPECT_EQ(outcome->exitCode, 0);
    EXPECT_TRUE(engine_->folds().canFold());
    const auto sticky = engine_->folds().commandBlocks();
    ASSERT_GE(sticky.size(), 2u);
    EXPECT_EQ(engine_->folds().blockCommandText(sticky[sticky.size() - 2].promptRow,
                                                sticky[sticky.size() - 2].outputStart),
              "seq 1 300");
}

// Overrides SetUp without calling the base version, so no bash is started, while the helpers and
// TearDown are shared.
class ZshSession : public BashSession {
  protected:
    void SetUp() override {
        // Zsh looks for its startup file under exactly this name in the folder ZDOTDIR names.
        std::ofstream(folder_.path / ".zshrc") << kZshRcFile;
        start("/usr/bin/zsh", {"zsh", "-i"}, {{"ZDOTDIR", folder_.path.string()}});
    }
};

TEST_F(BashSession, ACaptureHoldsTheThreeCommandsWhereverThePaneIsScrolled) {
    ASSERT_TRUE(waitForLine("ombry$"));
    const std::vector<std::string> commands{"echo one", "seq 1 30", "printf 'x  y\\n'"};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        run(commands[i]);
        // After command i there are i + 1 command blocks plus the new open prompt, hence i + 2.
        // Waiting for it keeps the next command from being typed into a running one.
        ASSERT_TRUE(waitUntil([&] { return engine_->folds().commandBlocks().size() >= i + 2; }))
            << commands[i];
    }
    ASSERT_TRUE(waitForLine("x  y"));
    ASSERT_TRUE(waitForLine("ombry$"));
    // The capture shows "$ " in place of the shell's own prompt, leaves out the open prompt at the
    // end and has no final line break. The two blanks between x and y must survive.
    std::string expected = "$ echo one\none\n$ seq 1 30\n";
    for (int n = 1; n <= 30; ++n) expected += std::to_string(n) + "\n";
    expected += "$ printf 'x  y\\n'\nx  y";
    auto capture = [&] {
        TermEngine::ScreenshotTextCollector collector;
        const auto result = engine_->captures().captureFrame(collector, 1000);
        return std::make_pair(result, collector.plainText());
    };
    const auto atBottom = capture();
    ASSERT_TRUE(atBottom.first.has_value());
    EXPECT_EQ(atBottom.second, expected);
    // The session fills 36 rows, 12 more than the pane shows, so 100 asks for more than there is
    // to scroll. Result and text must both equal the earlier capture.
    engine_->scroll(-100);
    EXPECT_EQ(capture(), atBottom);
}

TEST_F(ZshSession, CommandsBecomeBlocksWithExitCodesAndDurations) {
    ASSERT_TRUE(waitForLine("ombry$")) << ::testing::PrintToString(engine_->viewportLines());
    const std::size_t blocks = engine_->folds().commandBlocks().size();
    run("sleep 0.2; echo from-zsh; (exit 4)");
    ASSERT_TRUE(waitForEvent(Event{Event::CommandFinished{4}}));
    const auto outcome = lastClosedOutcome(blocks + 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->exitCode, 4);
    ASSERT_TRUE(outcome->duration.has_value());
    // The bound is a little under the 0.2 seconds slept, since the time is taken between marks and
    // not around the sleep itself.
    EXPECT_GE(*outcome->duration, 0.15);
    EXPECT_FALSE(outcome->usedAlternateScreen);
    const auto all = engine_->folds().commandBlocks();
    const auto& block = all[all.size() - 2];
    EXPECT_EQ(engine_->folds().blockCommandText(block.promptRow, block.outputStart),
              "sleep 0.2; echo from-zsh; (exit 4)");
    EXPECT_EQ(engine_->screenRowText(block.outputStart, 80, true), "from-zsh");
}

TEST_F(ZshSession, LessIsSeenAsAlternateScreenUse) {
    ASSERT_TRUE(waitForLine("ombry$"));
    std::ofstream(folder_.path / "notes.txt") << "zsh notes\n";
    const std::size_t blocks = engine_->folds().commandBlocks().size();
    run("less notes.txt");
    ASSERT_TRUE(waitUntil([&] { return engine_->isAlternateScreenActive(); }));
    process_->write(std::string_view("q"));
    // The outcome is there only after the next prompt, so this also waits for less to quit.
    const auto outcome = lastClosedOutcome(blocks + 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->usedAlternateScreen);
}

}  // namespace
