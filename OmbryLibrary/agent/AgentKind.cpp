// The kind table, detection over the first simple command, and resume commands.
#include "OmbryLibrary/agent/AgentKind.h"

#include <algorithm>
#include <vector>

#include "OmbryLibrary/safety/ShellTokenizer.h"
#include "ai-core/base/UnicodeText.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {
namespace {

// One agent's texts and the words that reveal it on a command line. The views point at string
// literals, so they stay valid for the whole run.
struct KindRow {
    AgentKind kind;
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view resumePrefix;  // empty: no resume command
    std::vector<std::string_view> executableNames;
    std::vector<std::string_view> packageNames;
};

// Rows must stand in the order of the AgentKind enumerators, since rowOf uses the enumerator's
// value as the index. The table is built once, on the first call.
const std::vector<KindRow>& kindTable() {
    static const std::vector<KindRow> table = {
        {AgentKind::claudeCode,
         "claude-code",
         "Claude Code",
         "claude --resume ",
         {"claude", "claude-code"},
         {"@anthropic-ai/claude-code"}},
        {AgentKind::codex, "codex", "Codex", "codex resume ", {"codex"}, {"@openai/codex"}},
        {AgentKind::gemini,
         "gemini",
         "Gemini CLI",
         "gemini --resume ",
         {"gemini"},
         {"@google/gemini-cli"}},
        {AgentKind::opencode, "opencode", "OpenCode", "", {"opencode"}, {}},
        {AgentKind::aider, "aider", "Aider", "", {"aider"}, {}},
        {AgentKind::amp, "amp", "Amp", "", {"amp"}, {"@sourcegraph/amp"}},
        {AgentKind::other, "other", "Agent", "", {}, {}},
    };
    return table;
}

const KindRow& rowOf(AgentKind kind) {
    return kindTable()[static_cast<std::size_t>(kind)];
}

bool isLauncherWord(std::string_view word) {
    return std::ranges::find(AgentKinds::launcherWords, word) != AgentKinds::launcherWords.end();
}

// The part after the last "/", a trailing "/" ignored.
std::string_view lastPathComponent(std::string_view word) {
    while (word.size() > 1 && word.back() == '/') word.remove_suffix(1);
    // "/usr/bin/codex/" loses its last slash and gives "codex"; a lone "/" gives an empty view.
    const auto slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// Packages are compared with the whole word and executables with its last path component.
// "@google/gemini-cli" is thus found only through its package name, as "gemini-cli" is no
// executable name, while "/opt/bin/Claude" is lowercased and matches "claude". The row for other
// has empty lists, so it can never be returned.
std::optional<AgentKind> kindNamedBy(std::string_view decidingWord) {
    const std::string word = VarekAICore::lowercased(decidingWord);
    // A view into word, which must therefore outlive it.
    const std::string_view executable = lastPathComponent(word);
    for (const KindRow& row : kindTable()) {
        if (std::ranges::find(row.packageNames, word) != row.packageNames.end() ||
            std::ranges::find(row.executableNames, executable) != row.executableNames.end())
            return row.kind;
    }
    return std::nullopt;
}

// Explicit ranges keep the answer independent of the locale and defined for negative char values,
// unlike std::isalnum.
bool isASCIIAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string_view AgentKinds::rawValue(AgentKind kind) {
    return rowOf(kind).rawValue;
}

std::optional<AgentKind> AgentKinds::fromRawValue(std::string_view text) {
    return OmbryCommon::caseWithRawValue(allCases, text, &AgentKinds::rawValue);
}

std::string_view AgentKinds::displayName(AgentKind kind) {
    return rowOf(kind).displayName;
}

// Passes over words until one decides, and that word alone settles the answer. In "env A=1 npx -y
// @openai/codex" the first four words are skipped and the fifth gives codex; in "ls claude" the
// word "ls" decides, so the result is nothing.
std::optional<AgentKind> AgentKinds::detect(std::string_view commandLine) {
    auto commands = ShellTokenizer::simpleCommands(ShellTokenizer::tokenize(commandLine).tokens);
    if (commands.empty()) return std::nullopt;
    const auto& words = commands.front().words;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index].text;
        if (word.find('=') != std::string::npos || isLauncherWord(word)) continue;
        // An option is skipped only while another word follows; as the last word it is looked up
        // like any other.
        if (word.starts_with('-') && index + 1 < words.size()) continue;
        return kindNamedBy(word);
    }
    return std::nullopt;
}

// resumeCommand appends the identifier without quoting, so this check is what keeps it a single
// shell word: no space, quote, "$" or ";" gets through. Widening the character set would mean
// adding quoting there.
bool AgentKinds::isResumableSessionID(std::string_view sessionID) {
    if (sessionID.size() < sessionIDMinimumLength || sessionID.size() > sessionIDMaximumLength)
        return false;
    // The minimum length checked above guarantees a first character. A leading "-", as in "-abc",
    // is refused.
    if (!isASCIIAlphanumeric(sessionID.front())) return false;
    return std::ranges::all_of(sessionID, [](char c) {
        return isASCIIAlphanumeric(c) || c == '.' || c == '_' || c == ':' || c == '-';
    });
}

std::optional<std::string> AgentKinds::resumeCommand(AgentKind kind, std::string_view sessionID) {
    const std::string_view prefix = rowOf(kind).resumePrefix;
    if (prefix.empty() || !isResumableSessionID(sessionID)) return std::nullopt;
    // The prefix already ends in a space: "codex resume " and "ab12" give "codex resume ab12".
    return std::string(prefix) + std::string(sessionID);
}

}  // namespace OmbryLibrary
