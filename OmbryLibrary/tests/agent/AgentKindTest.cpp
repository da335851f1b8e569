// The agent kind table, detection of the agent a command line starts (through the real shell
// tokenizer) and the resume commands, including identifiers that must never reach a shell.
#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/agent/AgentKind.h"

namespace OmbryLibrary {
namespace {

TEST(AgentKind, RawValuesAndNamesFollowTheTable) {
    const struct {
        AgentKind kind;
        const char* raw;
        const char* name;
    } rows[] = {{AgentKind::claudeCode, "claude-code", "Claude Code"},
                {AgentKind::codex, "codex", "Codex"},
                {AgentKind::gemini, "gemini", "Gemini CLI"},
                {AgentKind::opencode, "opencode", "OpenCode"},
                {AgentKind::aider, "aider", "Aider"},
                {AgentKind::amp, "amp", "Amp"},
                {AgentKind::other, "other", "Agent"}};
    // Must stop the test on a mismatch, because the loop indexes allCases by row. It also makes a
    // new kind fail here until it has a row.
    ASSERT_EQ(AgentKinds::allCases.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        // The order of the rows matters: allCases has to list the kinds in this same sequence.
        EXPECT_EQ(AgentKinds::allCases[index], rows[index].kind);
        EXPECT_EQ(AgentKinds::rawValue(rows[index].kind), rows[index].raw);
        EXPECT_EQ(AgentKinds::displayName(rows[index].kind), rows[index].name);
        EXPECT_EQ(AgentKinds::fromRawValue(rows[index].raw), rows[index].kind);
    }
    // Raw values are matched exactly, letter case included, and "claude" is no raw value although
    // detect accepts it as a command name.
    EXPECT_FALSE(AgentKinds::fromRawValue("Codex"));
    EXPECT_FALSE(AgentKinds::fromRawValue("claude"));
    EXPECT_FALSE(AgentKinds::fromRawValue(""));
}

// The rows show what is passed over before the agent's name: assignments, leading separators and
// wrappers such as env, npx, nohup and exec, with their flags. The search ends with the first
// simple command, so "git status; claude" finds nothing. An agent's name matches by its last path
// component or package name in any letter case, whereas the wrapper in "NPX claude" is not
// recognised.
TEST(AgentKind, DetectsTheAgentOfTheFirstSimpleCommand) {
    const struct {
        const char* line;
        std::optional<AgentKind> kind;
    } rows[] = {
        {"claude", AgentKind::claudeCode},
        {"/opt/homebrew/bin/Claude --continue", AgentKind::claudeCode},
        {"FOO=1 npx -y @openai/codex --model o3", AgentKind::codex},
        {"env -i PATH=/bin codex", AgentKind::codex},
        {"npx @google/gemini-cli", AgentKind::gemini},
        {"bunx @anthropic-ai/claude-code", AgentKind::claudeCode},
        {"pnpx @sourcegraph/amp", AgentKind::amp},
        {"nohup caffeinate exec command aider", AgentKind::aider},
        {"'opencode' run", AgentKind::opencode},
        {"~/bin/claude-code/", AgentKind::claudeCode},
        {"sudo claude", std::nullopt},
        {"node cli.js", std::nullopt},
        {"git status; claude", std::nullopt},
        {"git status && claude", std::nullopt},
        {"; claude", AgentKind::claudeCode},
        {"&& codex", AgentKind::codex},
        {"npx -y", std::nullopt},
        {"NPX claude", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"FOO=1 BAR=2", std::nullopt},
        {"claude | tee log", AgentKind::claudeCode},
        {"@OpenAI/Codex", AgentKind::codex},
        {"x/@openai/codex", AgentKind::codex},  // its last path component
        {"@openai/codex-x", std::nullopt},
        {"gemini-cli", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(AgentKinds::detect(row.line), row.kind) << row.line;
}

TEST(AgentKind, ResumeCommandsOnlyForSafeIdentifiers) {
    // The longest accepted identifier; the same text with one more character is among the refused
    // ones, which fixes the upper limit from both sides.
    const std::string longest(AgentKinds::sessionIDMaximumLength, 'a');
    EXPECT_EQ(AgentKinds::resumeCommand(AgentKind::codex, "abcd"), "codex resume abcd");
    // Hyphen, colon, dot and underscore are accepted inside an identifier; the refused list shows
    // that none of them may begin one.
    EXPECT_EQ(AgentKinds::resumeCommand(AgentKind::claudeCode, "0a1b-2c:3.d_e"),
              "claude --resume 0a1b-2c:3.d_e");
    EXPECT_EQ(AgentKinds::resumeCommand(AgentKind::gemini, longest), "gemini --resume " + longest);
    // "abc" sets the lower limit, since "abcd" passes above. The line feeds at the start, middle
    // and end check that the whole text is matched and not just one line. The text with a NUL is
    // built with its length, 5, because construction from a plain literal would stop at "ab".
    const std::string refused[] = {"abc",
                                   longest + "a",
                                   "ab cd",
                                   "ab/cd",
                                   "ab$cd",
                                   "abcd\n",
                                   "\nabcd",
                                   "ab\ncd",
                                   "abcd;rm",
                                   "--dangerously-bypass-approvals-and-sandbox",
                                   "-abcd",
                                   ".abcd",
                                   ":abcd",
                                   "_abcd",
                                   std::string("ab\0cd", 5),
                                   "\xC3\xA9t\xC3\xA9"};
    for (const std::string& id : refused) {
        // Codex does have a resume command, so an empty result here is due to the identifier
        // alone. Both functions have to agree on each one.
        EXPECT_FALSE(AgentKinds::resumeCommand(AgentKind::codex, id)) << id;
        EXPECT_FALSE(AgentKinds::isResumableSessionID(id)) << id;
    }
    // These kinds give no command even for "abcd", which was accepted above, so the refusal comes
    // from the kind.
    for (const AgentKind kind :
         {AgentKind::opencode, AgentKind::aider, AgentKind::amp, AgentKind::other})
        EXPECT_FALSE(AgentKinds::resumeCommand(kind, "abcd"));
}

}  // namespace
}  // namespace OmbryLibrary
