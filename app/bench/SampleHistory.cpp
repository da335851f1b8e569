// The sample history's tables and draws.
#include "app/bench/SampleHistory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace Ombry::SampleHistory {
namespace {

// Generates a plausible shell history from a seed and a given present time. history() first lets
// commands() make the distinct lines, then fills each entry by drawing a line, a folder, a branch,
// an exit code and a duration. One generator serves the whole sequence, so adding, dropping or
// reordering a draw changes what follows it, and changing the size of a table does too. An empty
// subcommand stands for the bare tool name.
struct Tool {
    std::string_view name;
    std::vector<std::string_view> subcommands;
};

const std::vector<Tool>& tools() {
    static const std::vector<Tool> table = {
        {"git", {"status", "add -A", "commit -m", "push", "pull --rebase", "checkout", "switch",
                 "log --oneline", "diff", "rebase -i", "stash", "fetch origin"}},
        {"swift", {"build", "test", "run", "package resolve", "test --filter"}},
        {"npm", {"install", "run dev", "run build", "test", "ci", "run lint"}},
        {"docker", {"ps", "compose up -d", "compose logs -f", "build -t", "run --rm -it", "exec -it"}},
        {"kubectl", {"get pods", "describe pod", "logs -f", "apply -f", "rollout restart deployment"}},
        {"cd", {""}},
        {"ls", {"-la", "-lh", ""}},
        {"vim", {""}},
        {"cat", {""}},
        {"rg", {"-n", "--files"}},
        {"ssh", {""}},
        {"brew", {"install", "upgrade", "list", "info"}},
        {"make", {"", "test", "clean"}},
        {"cargo", {"build --release", "test", "run", "clippy"}},
        {"python3", {"-m venv .venv", "-m pytest", ""}},
        {"xcodebuild", {"-scheme App build", "-scheme App test"}},
        {"open", {"."}},
        {"code", {"."}},
    };
    return table;
}

constexpr std::array<std::string_view, 20> words = {
    "src", "app",  "main", "feature", "fix",    "docs",      "build",         "tests",    "api",    "web",
    "core", "ui",  "config", "deploy", "staging", "prod", "README.md", "Package.swift", "index.ts", "server"};
constexpr std::array<std::string_view, 5> branches = {"main", "develop", "feature/a", "feature/b",
                                                      "fix/c"};
constexpr std::array<std::string_view, 4> subfolders = {"", "src", "tests", "docs"};
constexpr int directoryCount = 300;
constexpr double zipfExponent = 1.1;

std::string base36(std::uint64_t value) {
    if (value == 0) return "0";
    std::string text;
    // Digits come out lowest first, hence the reverse: 12345 gives x, i, 9 and becomes "9ix". Zero
    // would give no digits and is handled above.
    for (; value > 0; value /= 36) text += "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    std::reverse(text.begin(), text.end());
    return text;
}

// "/" and the first four non-empty components of the folder (the project folder).
std::string projectFolder(std::string_view folder) {
    std::string root;
    int components = 0;
    std::size_t at = 0;
    while (at < folder.size() && components < 4) {
        // Without a further slash find() gives npos, which min() turns into the end of the text.
        // With four components kept, "/Users/me/dev/project5/src" becomes
        // "/Users/me/dev/project5".
        const auto end = std::min(folder.find('/', at), folder.size());
        if (end > at) {
            root += '/';
            root += folder.substr(at, end - at);
            ++components;
        }
        at = end + 1;
    }
    return root;
}

}  // namespace

std::vector<std::string> commands(std::int64_t count, SplitMix64& generator) {
    std::vector<std::string> result;
    if (count < 1) return result;
    std::unordered_set<std::string> seen;
    while (static_cast<std::int64_t>(result.size()) < count) {
        const Tool& tool = tools()[generator.below(tools().size())];
        const auto subcommand = tool.subcommands[generator.below(tool.subcommands.size())];
        std::string line(tool.name);
        if (!subcommand.empty()) (line += ' ') += subcommand;
        // Zero to three arguments, about a third of them with a suffix, as in "git push src/9ix
        // api".
        const auto argumentCount = generator.below(4);
        for (std::uint64_t argument = 0; argument < argumentCount; ++argument) {
            (line += ' ') += words[generator.below(words.size())];
            if (generator.next() % 3 == 0) (line += '/') += base36(generator.below(100'000));
        }
        // insert() gets a copy, so the line can still be moved into the result; a duplicate is
        // dropped and the loop draws again.
        if (seen.insert(line).second) result.push_back(std::move(line));
    }
    return result;
}

std::string directory(std::int64_t index) {
    // As 4 divides 40, the project number fixes the subfolder: 5 and 45 both give
    // "/Users/me/dev/project5/src". Multiples of 4 end in a slash.
    return "/Users/me/dev/project" + std::to_string(index % 40) + "/" +
           std::string(subfolders[static_cast<std::size_t>(index % 4)]);
}

std::vector<OmbryLibrary::HistoryEntry> history(std::int64_t entries, std::int64_t distinct,
                                                std::uint64_t seed, double nowUnix) {
    SplitMix64 generator(seed);
    const auto lines = commands(distinct, generator);
    const auto m = static_cast<std::int64_t>(lines.size());
    std::vector<double> cumulative;
    cumulative.reserve(lines.size());
    double sum = 0;
    // Running sums of 1/rank^1.1, so early ranks take the widest share; three commands give about
    // 1, 1.47 and 1.77.
    for (std::int64_t rank = 1; rank <= m; ++rank)
        cumulative.push_back(sum += 1.0 / std::pow(static_cast<double>(rank), zipfExponent));
    std::vector<std::string> folders;
    for (int index = 0; index < directoryCount; ++index) folders.push_back(directory(index));

    std::vector<OmbryLibrary::HistoryEntry> result;
    // Returns before a negative count could reach reserve() or an empty list be indexed.
    if (m == 0 || entries < 1) return result;
    result.reserve(static_cast<std::size_t>(entries));
    for (std::int64_t i = 0; i < entries; ++i) {
        std::int64_t c = 0;
        // The first m entries use each command once, so with at least m entries every command
        // occurs.
        if (i < m) {
            c = i;
        } else {
            // Drawn even for a single command, where c stays 0. With the three sums above, 0.7
            // scales to about 1.24 and picks index 1, the second command.
            const double fraction = generator.nextFraction();
            if (m >= 2)
                c = std::min<std::int64_t>(
                    std::lower_bound(cumulative.begin(), cumulative.end(), fraction * sum) -
                        cumulative.begin(),
                    m - 1);
        }
        OmbryLibrary::HistoryEntry entry;
        entry.command = lines[static_cast<std::size_t>(c)];
        // Ties a command to five neighbouring folder slots: c = 50 gives 350 to 354, which wrap to
        // 50 to 54.
        const std::string& cwd =
            folders[static_cast<std::size_t>((7 * c + static_cast<std::int64_t>(generator.below(5))) %
                                             directoryCount)];
        entry.cwd = cwd;
        entry.repoRoot = projectFolder(cwd);
        entry.gitBranch = std::string(branches[generator.below(branches.size())]);
        entry.exitCode = generator.below(12) == 0 ? 1 : 0;
        entry.duration = generator.nextFraction() * 5;
        // Entries lie one minute apart, oldest first; the last one is a minute before nowUnix.
        entry.startedAt = OmbryLibrary::HistoryEntry::fromUnix(
            nowUnix - static_cast<double>(entries - i) * 60);
        // Up to 500 consecutive entries share a session, so entry 1200 is in "s2".
        entry.session = "s" + std::to_string(i / 500);
        entry.host = "mac";
        entry.source = OmbryLibrary::HistoryEntry::Source::ombry;
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace Ombry::SampleHistory
