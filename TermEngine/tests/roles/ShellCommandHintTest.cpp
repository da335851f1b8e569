// The control-character test, the shell's command-line hint and its life cycle between the
// shell-integration marks.
#include <gtest/gtest.h>

#include "TermEngine/roles/ControlCharacters.h"
#include "TermEngine/roles/ShellCommandHintPayload.h"
#include "TermEngine/tests/EngineFixture.h"

namespace TermEngine::Testing {
namespace {

namespace Payload = TermEngine::ShellCommandHintPayload;

TEST(ControlCharacters, OnlyTabAndLineFeedPass) {
    // The pairs C2 85 and C2 9F are the UTF-8 forms of U+0085 and U+009F, control characters above
    // the ASCII range. The text with a zero byte needs its explicit length, since a plain literal
    // would end at that byte. In the last case an unfinished lead byte must not swallow the ESC
    // after it.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"ls -la", false},
        {"a\tb\nc", false},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", false},
        {"a\rb", true},
        {"\x1b[A", true},
        {"x\x7f", true},
        {"x\xc2\x85", true},
        {"x\xc2\x9f", true},
        {std::string("a\0b", 3), true},
        // Bytes that are no UTF-8 hide no control character.
        {"\xff\xfe", false},
        {"\xc2", false},
        {"\xc2\x1b", true},
    };
    for (const auto& [text, expected] : cases) {
        // The printed form keeps raw control bytes out of the failure message.
        EXPECT_EQ(TermEngine::containsControlCharacters(text), expected)
            << ::testing::PrintToString(text);
    }
}

TEST(ShellCommandHintPayload, DecodesOnlyCleanBase64OfACommandLine) {
    // A body is the prefix "7503;1;" and then the Base64 text. Every way of being unusable gives
    // the same empty optional, whether the encoding, the UTF-8 or the decoded characters are at
    // fault.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"7503;1;bHMgLWxh", "ls -la"},      {"7503;1;Z2l0IHN0YXR1cw==", "git status"},
        {"7503;1;w6k=", "\xc3\xa9"},        {"7503;1;", std::nullopt},  // empty command
        {"7503;1;bHM", std::nullopt},                                   // not a multiple of four
        {"7503;1;bH=z", std::nullopt},                                  // fill inside
        {"7503;1;bHM\nIC1s", std::nullopt},                             // line break
        {"7503;1;/w==", std::nullopt},                                  // 0xFF is no UTF-8
        {"7503;1;bHMNCg==", std::nullopt},                              // "ls\r\n": carriage return
        {"7503;2;bHMgLWxh", std::nullopt},                              // another hint kind
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(Payload::commandLine(body), expected) << body;
    // Only the prefix counts here, up to and including its last semicolon. A body can therefore be
    // a hint and still yield no command line, as "7503;1;" does in the table above.
    EXPECT_TRUE(Payload::isHint("7503;1;"));
    EXPECT_FALSE(Payload::isHint("7503;1"));
}

// Builds the hint as an operating system command: ESC ] opens it and BEL ends it.
std::string hint(const std::string& base64) {
    return "\x1b]7503;1;" + base64 + "\x07";
}
// The four marks follow the order of a shell's cycle: A before the prompt, B where input starts, C
// when the command runs and D when it ends, here with exit status 0. Only the first constant also
// prints something, the "$ " of the prompt.
constexpr const char* kPromptMark = "\x1b]133;A\x07$ ";
constexpr const char* kInputMark = "\x1b]133;B\x07";
constexpr const char* kCommandMark = "\x1b]133;C\x07";
constexpr const char* kEndMark = "\x1b]133;D;0\x07";

class ShellCommandHints : public EngineFixture {
  protected:
    void SetUp() override {
        // The base must run first, because the next line already uses `engine_`. Hints are off
        // until enabled, which `ShellCommandHintsOff` relies on.
        EngineFixture::SetUp();
        engine_->commandLine().enableShellCommandHints();
    }
    // The command line of the one command-started event since the last call.
    std::string startedCommand() {
        std::vector<std::string> started;
        for (const Event& event : takeEvents()) {
            if (const auto* command = std::get_if<Event::CommandStarted>(&event.payload))
                started.push_back(command->commandLine);
        }
        EXPECT_EQ(started.size(), 1u);
        return started.empty() ? "<none>" : started.front();
    }
};

TEST_F(ShellCommandHints, AHintBetweenInputAndCommandMarksNamesTheCommand) {
    feed(std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + kCommandMark + "out\r\n" +
         kEndMark);
    EXPECT_EQ(startedCommand(), "ls -la");
    // The next command has no hint of its own: the earlier one does not carry over.
    feed(std::string(kPromptMark) + kInputMark + kCommandMark + kEndMark);
    // The command is still reported as started, only with an empty line.
    EXPECT_EQ(startedCommand(), "");
    // The mark's own command line wins over the hint.
    feed(std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + "\x1b]133;C;cmdline=make\x07" +
         kEndMark);
    EXPECT_EQ(startedCommand(), "make");
}

TEST_F(ShellCommandHints, HintsOutsideTheInputOrBadOnesAreNotTaken) {
    struct Case {
        std::string stream;
        const char* label;
    };
    const std::string bigCommand(3000, 'A');  // more than the core captures for a hint
    // Apart from the first and last cases, a good hint comes first and a bad one after it. The
    // empty result shows that a bad hint discards the earlier good one instead of leaving it in
    // force. In the last case the good hint arrives while the alternate screen is on.
    const Case cases[] = {
        {std::string(kPromptMark) + hint("bHMgLWxh") + kInputMark + kCommandMark,
         "before the input mark"},
        {std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + hint("bHM") + kCommandMark,
         "bad Base64 clears"},
        {std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + hint("bHMNCg==") + kCommandMark,
         "control clears"},
        {std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + hint(bigCommand) + kCommandMark,
         "cut off clears"},
        {std::string(kPromptMark) + kInputMark + "\x1b[?1049h" + hint("bHMgLWxh") + "\x1b[?1049l" +
             kCommandMark,
         "alternate screen"},
    };
    for (const Case& c : cases) {
        // All cases run through one engine, so the end mark closes each command before the next
        // prompt begins.
        feed(c.stream + kEndMark);
        EXPECT_EQ(startedCommand(), "") << c.label;
    }
}

// Adds no setup, so the engine keeps hints in their default state, off.
class ShellCommandHintsOff : public EngineFixture {};

TEST_F(ShellCommandHintsOff, HintsAreIgnoredUntilEnabled) {
    // Prompt, input mark, hint and command mark come in the order that yields "ls -la" once hints
    // are enabled.
    feed(std::string(kPromptMark) + kInputMark + hint("bHMgLWxh") + kCommandMark + kEndMark);
    for (const Event& event : takeEvents()) {
        if (const auto* command = std::get_if<Event::CommandStarted>(&event.payload)) {
            EXPECT_EQ(command->commandLine, "");
        }
    }
}

}  // namespace
}  // namespace TermEngine::Testing
