// The expander's decisions acted on as a pane acts on them (the typed space swallowed, one DEL a
// character, the insert as one bracketed paste), against bash's own line editor on a real
// pseudo-terminal, with the starters of a real store.
#include <gtest/gtest.h>

#include "OmbryLibrary/library/AbbreviationExpander.h"
#include "OmbryLibrary/tests/library/CommandStoreFixture.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/PseudoTerminal.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Input = AbbreviationExpander::Input;

constexpr const char* bracketedPasteOn = "\x1b[?2004h";

class BashLine : public CommandStoreTest {
  protected:
    void SetUp() override {
        store = std::make_unique<CommandStore>(file, true);
        for (const auto& [abbreviation, commandTemplate] :
             std::vector<std::pair<std::string, std::string>>{{"tm", "touch " + marker().string()},
                                                              {"nl", "echo one\necho two"}}) {
            SavedCommand command = makeCommand(abbreviation, commandTemplate);
            command.abbreviation = abbreviation;
            store->save(command);
        }
        bash = std::make_unique<PseudoTerminal>(
            "/bin/bash", std::vector<std::string>{"bash", "--norc", "--noprofile", "-i"},
            std::map<std::string, std::string>{{"HOME", folder.path.string()},
                                               {"TERM", "xterm-256color"},
                                               {"PATH", "/usr/bin:/bin"},
                                               {"INPUTRC", "/dev/null"},
                                               {"PS1", "READY> "}});
        ASSERT_TRUE(waitForPrompt());
        // Ctrl-X L prints the line being edited, TABs shown as <TAB>.
        bash->type(
            "showline() { printf 'LINE<%s>\\n' \"${READLINE_LINE//$'\\t'/<TAB>}\"; }; "
            "bind -x '\"\\C-xl\": showline'\r");
        ASSERT_TRUE(waitForPrompt());
    }

    std::filesystem::path marker() const { return folder.path / "marker"; }

    // A new prompt with bracketed paste switched on.
    bool waitForPrompt() {
        const bool ready = bash->waitFor(std::string("READY> "), std::chrono::seconds(30), seen) &&
                           bash->waitFor(bracketedPasteOn, std::chrono::seconds(30), seen);
        seen = bash->output().size();
        expander.handle(Input::promptReady(), lookup(), pastePath());
        return ready;
    }

    AbbreviationExpander::Lookup lookup() const {
        return AbbreviationExpander::storeLookup(*store);
    }
    // bash asked for bracketed paste, so TABs stay literal in a paste.
    static AbbreviationExpander::PastePath pastePath() {
        return [](std::string_view) { return true; };
    }

    // Types the word and a space as a pane does, acting on the expander's answer.
    std::optional<AbbreviationExpander::Expansion> typeWord(const std::string& word) {
        for (const char c : word) {
            bash->type(std::string(1, c));
            expander.handle(Input::text(std::string(1, c)), lookup(), pastePath());
        }
        auto expansion = expander.handle(Input::text(" "), lookup(), pastePath());
        if (expansion)
            bash->type(std::string(static_cast<std::size_t>(expansion->erase), '\x7f') +
                       "\x1b[200~" + expansion->insert + "\x1b[201~");
        else
            bash->type(" ");
        return expansion;
    }

    // The line being edited, as the key binding prints it.
    std::optional<std::string> editedLine() {
        const std::size_t from = bash->output().size();
        bash->type("\x18l");
        if (!bash->waitFor(">\r\n", std::chrono::seconds(30), from)) return std::nullopt;
        const std::string& output = bash->output();
        const std::size_t start = output.rfind("LINE<");
        const std::size_t end = output.find(">\r\n", start);
        if (start == std::string::npos || end == std::string::npos || start < from)
            return std::nullopt;
        return output.substr(start + 5, end - start - 5);
    }

    std::unique_ptr<CommandStore> store;
    std::unique_ptr<PseudoTerminal> bash;
    AbbreviationExpander expander;
    std::size_t seen = 0;
};

TEST_F(BashLine, TheDockerStarterLandsWithItsTabsLiteral) {
    ASSERT_TRUE(typeWord("dps"));
    EXPECT_EQ(editedLine(),
              "docker ps --format 'table {{.Names}}<TAB>{{.Status}}<TAB>{{.Ports}}' ");
}

TEST_F(BashLine, AnExpandedCommandRunsOnlyOnReturn) {
    ASSERT_TRUE(typeWord("tm"));
    EXPECT_EQ(editedLine(), "touch " + marker().string() + " ");
    EXPECT_FALSE(std::filesystem::exists(marker()));
    bash->type("\r");
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(marker()); }));
}

TEST_F(BashLine, ACommandWithALineBreakIsNotExpanded) {
    EXPECT_FALSE(typeWord("nl"));
    EXPECT_EQ(editedLine(), "nl ");
    // The line is left alone: nothing more expands on it.
    EXPECT_FALSE(typeWord("gs"));
    EXPECT_EQ(editedLine(), "nl gs ");
}

TEST_F(BashLine, AnAbbreviationIsErasedByItsCharacters) {
    ASSERT_TRUE(typeWord("gs"));
    EXPECT_EQ(editedLine(), "git status -sb ");
    // Start the line over: Ctrl-U discards it, and the expander begins a new word.
    bash->type("\x15");
    EXPECT_EQ(editedLine(), "");
    expander.handle(Input::promptReady(), lookup(), pastePath());
    // A corrected word: the erase count follows the backspaces.
    bash->type("gx");
    expander.handle(Input::text("g"), lookup(), pastePath());
    expander.handle(Input::text("x"), lookup(), pastePath());
    bash->type("\x7f");
    expander.handle(Input::backspace(), lookup(), pastePath());
    ASSERT_TRUE(typeWord("s"));
    EXPECT_EQ(editedLine(), "git status -sb ");
}

}  // namespace
}  // namespace OmbryLibrary
