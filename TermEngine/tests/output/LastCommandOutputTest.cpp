// The last command's output on a real core when the command cleared the screen: what it wrote
// after the clear is its output, whether the clear kept the scrollback or erased it too.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"

using namespace TermEngine::Testing;

namespace {

// What clear(1) writes: home, erase the screen, erase the scrollback.
constexpr const char* kClear = "\x1b[H\x1b[2J\x1b[3J";

class LastCommandOutput : public EngineFixture {};

// Each case feeds whole commands and then asks for the output by command text. The answer is none
// when the text is not that of the last command, or when that command left no output.
TEST_F(LastCommandOutput, OutputWrittenAfterAClear) {
    const struct {
        const char* name;
        std::string bytes;
        std::string command;
        std::optional<std::string> output;
    } cases[] = {
        {"clear, then echo", command("clear; echo hello", std::string(kClear) + "hello\r\n", 0),
         "clear; echo hello", "hello"},
        {"after earlier commands",
         command("echo a", "a\r\n", 0) + command("ls", filler(30), 0) +
             command("clear; echo hello", std::string(kClear) + "hello\r\n", 0),
         "clear; echo hello", "hello"},
        {"a clear that keeps the scrollback",
         command("echo a", "a\r\n", 0) +
             command("tput clear; echo hi", "\x1b[H\x1b[2Jhi\r\nthere\r\n", 1),
         "tput clear; echo hi", "hi\nthere"},
        {"output before the clear is gone with it",
         command("show", "before\r\n" + std::string(kClear) + "after\r\n", 0), "show", "after"},
        {"two clears: after the last", command("twice", "one\r\n" + std::string(kClear) + "two\r\n" +
                                                            kClear + "three\r\n",
                                              0),
         "twice", "three"},
        {"another command text", command("clear; echo hello", std::string(kClear) + "hello\r\n", 0),
         "clear; echo hell", std::nullopt},
        {"clear alone writes no output", command("clear", kClear, 0), "clear", std::nullopt},
        {"a later command after a clear",
         command("clear", kClear, 0) + command("echo later", "later\r\n", 0), "echo later",
         "later"},
        {"a cleared command is no longer the last",
         command("clear; echo hello", std::string(kClear) + "hello\r\n", 0) +
             command("true", "", 0),
         "clear; echo hello", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once before the body, so the first case runs it a second
        // time. It therefore has to bear repeated calls with no TearDown in between.
        SetUp();
        feed(c.bytes + kPrompt);
        // The text must match in full: "clear; echo hell" finds nothing although it is a prefix of
        // the command that ran. Rows come back joined by \n without a final one, so
        // "hi\r\nthere\r\n" reads as "hi\nthere".
        EXPECT_EQ(engine_->outputText().lastCommandOutput(c.command), c.output);
    }
}

TEST_F(LastCommandOutput, AClearWhileAFullScreenProgramRunsChangesNothing) {
    // The alternate screen's clears are the program's own; its output is what is left after.
    feed(command("top", "\x1b[?1049h" + std::string(kClear) + "frame\x1b[?1049l" + "done\r\n",
                 0) +
         kPrompt);
    // "frame" is written between entering (1049h) and leaving (1049l) the alternate screen, so it
    // is not part of the answer. "done" comes after the return to the primary screen and is all
    // that remains.
    EXPECT_EQ(engine_->outputText().lastCommandOutput("top"), "done");
}

TEST_F(LastCommandOutput, ASecretWrittenAfterAClearIsFound) {
    feed(command("clear; cat env", std::string(kClear) + "TOKEN=abc\r\n", 0) + kPrompt);
    // The callback answers true here and in the second half below, so the differing results come
    // from the output text alone: "TOKEN=abc" counts as a secret, "hello" does not.
    EXPECT_TRUE(engine_->outputText().lastOutputContainsSecret([] { return true; }));
    // Starts over before the harmless command, so that the negative check does not build on the
    // output holding the token.
    SetUp();
    feed(command("clear; echo hello", std::string(kClear) + "hello\r\n", 0) + kPrompt);
    EXPECT_FALSE(engine_->outputText().lastOutputContainsSecret([] { return true; }));
}

}  // namespace
