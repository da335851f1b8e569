/*
 * Checks the bytes the engine sends for key presses, pastes and inserted commands. Key tests feed
 * program output to set a terminal mode, send a KeyInput and compare what was written, taking the
 * expected sequences from the system's terminfo entry where one exists. Paste tests run a table of
 * cases through one parameterized body. Command insertion goes through the admitInputToPTY hook
 * instead of the ordinary write path, so those tests look at what the hook collected and expect
 * writes_ to stay at zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>

#include "TermEngine/keyboard/MacKeyCode.h"
#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;
using TermEngine::KeyInput;
using TermEngine::Modifiers;
namespace TesseltKeyRaw = TermEngine::TesseltKeyRaw;

namespace {

// The key capabilities of a terminal type, decoded from `infocmp -1`.
std::map<std::string, std::string> terminfoKeys(const std::string& type) {
    // Stays empty when infocmp cannot be run or does not know the type, so callers assert on the
    // map before they use at(), which would throw.
    std::map<std::string, std::string> caps;
    const std::string command = "infocmp -1 " + type + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return caps;
    std::array<char, 512> line{};
    while (fgets(line.data(), line.size(), pipe) != nullptr) {
        // With -1, infocmp prints one capability per line, such as a tab, then kcuu1=\EOA and a
        // comma. Stripping the line end and the comma leaves the name kcuu1 and a value that
        // decodes to ESC O A.
        std::string entry(line.data());
        while (!entry.empty() && (entry.back() == '\n' || entry.back() == ',')) entry.pop_back();
        const auto start = entry.find_first_not_of("\t ");
        const auto equals = entry.find('=');
        // The header line and the boolean and numeric capabilities have no '=' and are skipped.
        if (start == std::string::npos || equals == std::string::npos) continue;
        std::string value;
        for (std::size_t i = equals + 1; i < entry.size(); ++i) {
            if (entry[i] == '\\' && i + 1 < entry.size() && entry[i + 1] == 'E') {
                value.push_back('\x1b');
                ++i;
            } else if (entry[i] == '^' && i + 1 < entry.size()) {
                // Caret notation: ^? is DEL, and other characters keep their low five bits, so ^H
                // (0x48) becomes 0x08. Backslash escapes other than \E are copied as they stand.
                value.push_back(entry[i + 1] == '?' ? '\x7f'
                                                    : static_cast<char>(entry[i + 1] & 0x1f));
                ++i;
            } else {
                value.push_back(entry[i]);
            }
        }
        caps[entry.substr(start, equals - start)] = value;
    }
    pclose(pipe);
    return caps;
}

// Sets only the key; action, modifiers and text keep the KeyInput defaults, and tests change what
// they need.
KeyInput press(std::uint32_t key) {
    KeyInput input;
    input.key = key;
    return input;
}

class TerminalEngineKeys : public EngineFixture {
  protected:
    std::string sendAndTake(const KeyInput& key) {
        engine_->send(key);
        return takeWritten();
    }
};

// Key values of the terminfo key capabilities.
const std::pair<const char*, std::uint32_t> kTerminfoKeys[] = {
    {"kcuu1", TesseltKeyRaw::arrowUp},    {"kcud1", TesseltKeyRaw::arrowDown},
    {"kcuf1", TesseltKeyRaw::arrowRight}, {"kcub1", TesseltKeyRaw::arrowLeft},
    {"khome", TESSELT_KEY_HOME},          {"kend", TESSELT_KEY_END},
    {"kdch1", TESSELT_KEY_DELETE},        {"kich1", TESSELT_KEY_INSERT},
    {"kpp", TESSELT_KEY_PAGE_UP},         {"knp", TESSELT_KEY_PAGE_DOWN},
    {"kbs", TESSELT_KEY_BACKSPACE},       {"kf1", TESSELT_KEY_F1},
    {"kf2", TESSELT_KEY_F1 + 1},          {"kf4", TESSELT_KEY_F1 + 3},
    {"kf5", TESSELT_KEY_F1 + 4},          {"kf10", TESSELT_KEY_F1 + 9},
    {"kf12", TESSELT_KEY_F1 + 11},
};

TEST_F(TerminalEngineKeys, ApplicationModeKeysMatchTheAnnouncedTerminalType) {
    const auto caps = terminfoKeys("xterm-256color");
    ASSERT_TRUE(caps.contains("smkx")) << "infocmp gave no entry for xterm-256color";
    // The program turns on keypad transmit mode as terminfo says.
    feed(caps.at("smkx"));
    // The smkx string has to be fed before this loop, because terminfo describes the keys as sent
    // in keypad transmit mode. Function keys are reached by offset, so F12 is F1 + 11.
    for (const auto& [cap, key] : kTerminfoKeys) {
        ASSERT_TRUE(caps.contains(cap)) << cap;
        EXPECT_EQ(sendAndTake(press(key)), caps.at(cap)) << cap;
    }
}

TEST_F(TerminalEngineKeys, NormalModeCursorKeysUseTheCsiFormOfTheSameKeys) {
    const auto caps = terminfoKeys("xterm-256color");
    ASSERT_FALSE(caps.empty());
    for (const auto& [cap, key] : kTerminfoKeys) {
        std::string expected = caps.at(cap);
        // Cursor and home/end keys send SS3 only in application mode.
        if (expected.size() == 3 && expected.starts_with("\x1bO") &&
            std::string_view("ABCDHF").find(expected[2]) != std::string_view::npos) {
            // ESC O A becomes ESC [ A. F1 to F4 also use the three-byte SS3 form, but their final
            // letters P to S are not in the set, so they stay unchanged.
            expected[1] = '[';
        }
        EXPECT_EQ(sendAndTake(press(key)), expected) << cap;
    }
    EXPECT_EQ(sendAndTake(press(TESSELT_KEY_NUMPAD_ENTER)), "\r");
}

TEST_F(TerminalEngineKeys, ModifiersTextAndOptionAsMeta) {
    KeyInput up = press(TesseltKeyRaw::arrowUp);
    up.mods = Modifiers{Modifiers::shift};
    // The modifier parameter is 1 plus the modifier bits; shift is 1, which gives 2.
    EXPECT_EQ(sendAndTake(up), "\x1b[1;2A");

    KeyInput letter = press(TESSELT_KEY_A);
    letter.text = "a";
    letter.unshiftedCodepoint = 'a';
    EXPECT_EQ(sendAndTake(letter), "a");
    letter.mods = Modifiers{Modifiers::control};
    // Without text, the control byte has to come from the key and its code point: 'a' is 0x61, and
    // its low five bits are 0x01.
    letter.text.reset();
    EXPECT_EQ(sendAndTake(letter), "\x01");

    // Letter keys are consecutive, so A + 23 is X. With optionAsMeta set, the text goes out behind
    // an ESC prefix.
    KeyInput meta = press(TESSELT_KEY_A + 23);
    meta.mods = Modifiers{Modifiers::option};
    meta.text = "x";
    meta.unshiftedCodepoint = 'x';
    meta.optionAsMeta = true;
    EXPECT_EQ(sendAndTake(meta), "\x1bx");
}

TEST_F(TerminalEngineKeys, EmptyTextCountsAsNoTextAndAReleaseSendsNothing) {
    KeyInput modifierOnly = press(TESSELT_KEY_SHIFT_LEFT);
    modifierOnly.text = "";
    EXPECT_FALSE(engine_->send(modifierOnly));
    KeyInput release = press(TesseltKeyRaw::arrowUp);
    release.action = KeyInput::Action::release;
    EXPECT_FALSE(engine_->send(release));
    EXPECT_EQ(writes_, 0);
}

// Scrolling is tied to a press that sends something: the release leaves the view 10 rows up, and
// the press after it brings the view to the bottom.
TEST_F(TerminalEngineKeys, AKeyPressScrollsToTheBottomAndAKeyTooLongForTheBufferSendsNothing) {
    for (int i = 0; i < 60; ++i) feed("line\r\n");
    engine_->scroll(-10);
    ASSERT_EQ(rowsBelowViewport(), 10);
    KeyInput release = press(TesseltKeyRaw::arrowUp);
    release.action = KeyInput::Action::release;
    EXPECT_FALSE(engine_->send(release));
    EXPECT_EQ(rowsBelowViewport(), 10);
    EXPECT_TRUE(engine_->send(press(TesseltKeyRaw::arrowUp)));
    EXPECT_EQ(rowsBelowViewport(), 0);

    // With every kitty flag on, a key with long text reports all of it: more than 128 bytes.
    feed("\x1b[>31u");
    KeyInput longText = press(TESSELT_KEY_A);
    // 120 bytes would fit, but the kitty report spells each code point in decimal with a
    // separator, so "97:" repeated takes about 360 bytes.
    longText.text = std::string(120, 'a');
    longText.unshiftedCodepoint = 'a';
    EXPECT_FALSE(engine_->send(longText));
    // These bytes come from the arrow press above, which had not been taken yet; the long key
    // added nothing.
    EXPECT_EQ(takeWritten(), "\x1b[A");
}

// Code 0 is a real macOS key code, the A key, whereas a result of 0 stands for a code without a
// mapping, such as 52 or 255.
TEST(MacKeyCode, MapsTheTableAndNothingElse) {
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(0), TESSELT_KEY_A);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(126), TesseltKeyRaw::arrowUp);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(36), TesseltKeyRaw::enter);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(90), TESSELT_KEY_F1 + 19);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(63), TESSELT_KEY_FN);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(52), 0u);
    EXPECT_EQ(TermEngine::MacKeyCode::tesseltKey(255), 0u);
}

// One paste and its result. Accepted is the return value of paste and sent the exact bytes
// written; both are needed because an accepted empty paste also writes nothing.
struct PasteCase {
    const char* name;
    std::string setup;  // program output before the paste
    std::string text;
    bool allowUnsafe;
    bool accepted;
    std::string sent;
};

class TerminalEnginePaste : public EngineFixture,
                            public ::testing::WithParamInterface<PasteCase> {};

TEST_P(TerminalEnginePaste, RefusesOrEncodesAsTheModeAndSafetyRulesSay) {
    const PasteCase& c = GetParam();
    // The setup goes first because bracketed paste mode decides how the text is checked and
    // encoded.
    feed(c.setup);
    EXPECT_EQ(engine_->paste(c.text, c.allowUnsafe), c.accepted);
    EXPECT_EQ(takeWritten(), c.sent);
}

// Outside bracketed mode an allowed line feed is sent as a carriage return, as the Enter key
// would; inside the brackets it stays. The controls case passes its length of 9 because the NUL
// would otherwise end the string, and its literals are split because a hex escape takes in
// following hex digits: "\x03b" would be one character. An end marker inside the text would close
// the bracket early, so it is refused, or has its ESC replaced by a space when allowUnsafe is set.
const PasteCase kPasteCases[] = {
    {"plain", "", "ls -l", false, true, "ls -l"},
    {"line_break_refused", "", "a\nb", false, false, ""},
    {"carriage_return_refused", "", "a\rb", false, false, ""},
    {"line_break_allowed", "", "a\nb", true, true, "a\rb"},
    {"controls_replaced", "",
     std::string("a\x03"
                 "b\x1b"
                 "c\x7f"
                 "d\x00"
                 "e",
                 9),
     false, true, "a b c d e"},
    {"tab_kept", "", "a\tb", false, true, "a\tb"},
    {"bracketed", "\x1b[?2004h", "a\nb", false, true, "\x1b[200~a\nb\x1b[201~"},
    {"bracketed_end_marker_refused", "\x1b[?2004h", "x\x1b[201~rm -rf ~\n", false, false, ""},
    {"bracketed_end_marker_defused", "\x1b[?2004h", "x\x1b[201~y", true, true,
     "\x1b[200~x [201~y\x1b[201~"},
    {"empty", "", "", false, true, ""},
};
// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TerminalEnginePaste, ::testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEngineKeys, InsertTextAllowsLineBreaks) {
    EXPECT_TRUE(engine_->insertText("one\ntwo"));
    EXPECT_EQ(takeWritten(), "one\rtwo");
}

class TerminalEngineCommandInsertion : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Set after the base SetUp because it needs engine_. The lambda reads admit_ at each call,
        // so a test can switch between refusing and admitting midway.
        engine_->admitInputToPTY = [this](TerminalEngine::Bytes bytes) {
            if (!admit_) return false;
            admitted_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        };
    }
    bool admit_ = true;
    std::string admitted_;
};

TEST_F(TerminalEngineCommandInsertion, AdmitsAPlainCommandWhole) {
    EXPECT_TRUE(engine_->insertCommand("git status"));
    EXPECT_EQ(admitted_, "git status");
    EXPECT_EQ(writes_, 0);
}

TEST_F(TerminalEngineCommandInsertion, RefusesOversizedAndControlCharactersWithNothingSent) {
    // The limit is inclusive: exactly kCommandInsertionLimit characters pass, one more is refused.
    // This text is only checked, never inserted, so admitted_ must still be empty at the end.
    const std::string atLimit(TerminalEngine::kCommandInsertionLimit, 'x');
    EXPECT_TRUE(engine_->canInsertCommand(atLimit));
    const std::string rejected[] = {
        atLimit + "x",
        "echo \a",
        "a\x1b[2Jb",
        "a\rb",
        "del\x7f",
        "c1 \xc2\x9b"
        "2J",
    };
    for (const std::string& text : rejected) {
        EXPECT_FALSE(engine_->canInsertCommand(text)) << text;
        EXPECT_FALSE(engine_->insertCommand(text)) << text;
    }
    EXPECT_EQ(admitted_, "");
    EXPECT_EQ(writes_, 0);
}

TEST_F(TerminalEngineCommandInsertion, TabsAndLineFeedsOnlyWithBracketedPaste) {
    EXPECT_FALSE(engine_->insertCommand("a\tb"));
    EXPECT_FALSE(engine_->insertCommand("for f in *\ndo echo $f\ndone"));
    feed("\x1b[?2004h");
    EXPECT_TRUE(engine_->insertCommand("a\tb"));
    // The whole text, brackets included, is all the hook ever collected, so the two refused calls
    // before the mode change passed nothing on.
    EXPECT_EQ(admitted_, "\x1b[200~a\tb\x1b[201~");
}

TEST_F(TerminalEngineCommandInsertion, ARefusedAdmissionLeavesTheViewportAndReturnsFalse) {
    for (int i = 0; i < 60; ++i) feed("line\r\n");
    engine_->scroll(-5);
    admit_ = false;
    EXPECT_FALSE(engine_->insertCommand("ls"));
    // The view moves only once the hook has admitted the bytes: it stays 5 rows up after the
    // refusal and reaches the bottom after the second call.
    EXPECT_EQ(rowsBelowViewport(), 5);
    admit_ = true;
    EXPECT_TRUE(engine_->insertCommand("ls"));
    EXPECT_EQ(rowsBelowViewport(), 0);
}

}  // namespace
