/*
 * Checks what a completion model is told and which of its answers are kept. Two prompt forms are
 * built from the same CommandModelContext: a shell transcript from prompt, and labelled sections
 * from instructionPrompt. Both ask a caller's predicate which texts to withhold, and true means
 * leave it out. accepts then compares an answer with a small SpecIndex built in memory, and the
 * last tests cover the LatencyStats samples and percentiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/InlineCompletionPrompt.h"
#include "OmbryLibrary/ai/LatencyStats.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/completion/SpecPackWriter.h"

using OmbryLibrary::CommandModelContext;
using OmbryLibrary::InlineCompletionPrompt;
using OmbryLibrary::LatencyStats;
using OmbryLibrary::RunningSystem;
using OmbryLibrary::SpecIndex;

namespace {

bool nothing(std::string_view) {
    return false;
}

// The shell and system the transcripts below are written for.
const RunningSystem debianZsh{"Debian GNU/Linux 12 (bookworm)", "zsh"};

TEST(InlineCompletionPromptTest, SystemTextNamesTheShellAndTheSystem) {
    EXPECT_EQ(InlineCompletionPrompt::system({"Fedora Linux 39", "fish"}),
              "You complete partially typed fish commands on Fedora Linux 39. Reply with the most "
              "likely complete command on one line, starting exactly with the input. No "
              "explanation, no labels, no markdown.\nInput: git sta\nOutput: git status\nInput: "
              "docker ps -\nOutput: docker ps -a\nInput: tar -xz\nOutput: tar -xzf "
              "archive.tar.gz\nInput: systemctl sta\nOutput: systemctl status");
}

TEST(InlineCompletionPromptTest, TranscriptOfABareContext) {
    // The bare name src is shown as ~/src, and an empty line still leaves "$ " at the end, where
    // the model goes on writing.
    const CommandModelContext context{"src", std::nullopt, {}, std::nullopt, ""};
    EXPECT_EQ(InlineCompletionPrompt::prompt(context, nothing, debianZsh),
              "# zsh session on Debian GNU/Linux 12 (bookworm) in ~/src\n$ ");
}

TEST(InlineCompletionPromptTest, TranscriptHasBranchCommandsWithoutExitCodesAndTheLine) {
    // Each field tests one rule: exit codes and the error text stay out of the transcript, a
    // command starting with a space is dropped, and the tab is removed, which joins "ls\t-l" into
    // ls-l. The DEL in the typed line stays.
    const CommandModelContext context{"proj",
                                      "main",
                                      {{"make", 2}, {" hidden", 0}, {"ls\t-l", 0}},
                                      "ignored error",
                                      "git st\x7f"};
    EXPECT_EQ(InlineCompletionPrompt::prompt(context, nothing, debianZsh),
              "# zsh session on Debian GNU/Linux 12 (bookworm) in ~/proj (git branch main)\n$ make\n$ ls-l\n$ git st\x7f");
    // A rejected branch loses its whole part; the directory is never asked about.
    std::vector<std::string> asked;
    const auto rejectMain = [&](std::string_view text) {
        asked.emplace_back(text);
        return text == "main" || text == "make";
    };
    EXPECT_EQ(InlineCompletionPrompt::prompt(context, rejectMain, debianZsh),
              "# zsh session on Debian GNU/Linux 12 (bookworm) in ~/proj\n$ ls-l\n$ git st\x7f");
    // The predicate sees the raw text, tab included, so it judges what was typed and not the
    // stripped form. " hidden" is absent because it is dropped without being asked about.
    EXPECT_EQ(asked, (std::vector<std::string>{"main", "make", "ls\t-l", "git st\x7f"}));
}

TEST(InlineCompletionPromptTest, LastEightCommandsAreChosenBeforeSkipping) {
    // Nine entries in all, so old falls just outside the last eight.
    std::vector<CommandModelContext::Recent> recent{{"old", 0}};
    for (int i = 0; i < 8; ++i) recent.push_back({"secret " + std::to_string(i), 0});
    const CommandModelContext context{"d", std::nullopt, recent, std::nullopt, "x\ny"};
    const auto rejectSecret = [](std::string_view text) { return text.starts_with("secret"); };
    // All eight chosen commands are rejected, and old is not brought in to fill the gap.
    EXPECT_EQ(InlineCompletionPrompt::prompt(context, rejectSecret, debianZsh),
              "# zsh session on Debian GNU/Linux 12 (bookworm) in ~/d\n$ xy");
    // A rejected typed line loses its text but keeps its "$ ", so the transcript still ends in a
    // prompt.
    EXPECT_EQ(
        InlineCompletionPrompt::prompt(context, [](std::string_view t) { return t == "x\ny"; }, debianZsh),
        "# zsh session on Debian GNU/Linux 12 (bookworm) in ~/d\n$ secret 0\n$ secret 1\n$ secret 2\n$ secret 3\n$ secret "
        "4\n$ "
        "secret 5\n$ secret 6\n$ secret 7\n$ ");
}

TEST(InlineCompletionPromptTest, TranscriptKeepsItsLast1200Characters) {
    // Header 53 + name + "\n$ " 3.
    const std::string name(1201 - 56, 'n');
    // 53 + 1145 + 3 = 1201 characters, one too many, so just the leading # is cut off.
    const CommandModelContext context{name, std::nullopt, {}, std::nullopt, ""};
    EXPECT_EQ(InlineCompletionPrompt::prompt(context, nothing, debianZsh),
              " zsh session on Debian GNU/Linux 12 (bookworm) in ~/" + name + "\n$ ");
    // A cut that falls inside accented characters keeps them whole.
    const std::string accent = "e\u0301\u0327";  // one character of five bytes
    std::string line;
    for (int i = 0; i < 1300; ++i) line += accent;
    const CommandModelContext accented{"d", std::nullopt, {}, std::nullopt, line};
    const auto cut = InlineCompletionPrompt::prompt(accented, nothing, debianZsh);
    EXPECT_EQ(OmbryLibrary::ModelText::characterCount(cut), 1200u);
    // The line repeats a single character, so its first 1200 equal its last 1200 and can stand for
    // them: 6000 bytes. The header is cut away entirely.
    EXPECT_EQ(cut, line.substr(0, 1200 * accent.size()));
}

TEST(InlineCompletionPromptTest, StripControlsRemovesEveryC0) {
    // Only characters below 0x20 go; DEL and the C1 controls U+0085 and U+009B stay.
    EXPECT_EQ(InlineCompletionPrompt::stripControls("a\tb\nc\rd\x1b\x7f\u0085\u009b"),
              "abcd\x7f\u0085\u009b");
}

TEST(InlineCompletionPromptTest, InstructionPromptEndsWithInputAndOutput) {
    const CommandModelContext context{"proj", "main", {{"make", 2}}, std::nullopt, "git st\t"};
    // Unlike the transcript, this form shows the failing exit code, gives the directory without ~/
    // and keeps the tab in the typed line.
    EXPECT_EQ(InlineCompletionPrompt::instructionPrompt(context, nothing),
              "Directory: proj\n\nGit branch: main\n\nRecent commands:\n$ make  (exit 2)\n\nInput: "
              "git st\t\nOutput:");
    const auto rejectLine = [](std::string_view text) { return text == "git st\t"; };
    // Rejecting the line empties its section but keeps the Input and Output labels, so the shape
    // of the prompt does not change.
    EXPECT_EQ(InlineCompletionPrompt::instructionPrompt(context, rejectLine),
              "Directory: proj\n\nGit branch: main\n\nRecent commands:\n$ make  (exit 2)\n\nInput: "
              "\nOutput:");
}

// A small index: a tool with subcommands and options, a command that takes files, one without
// options, one with suggested arguments and one that offers nothing.
std::shared_ptr<SpecIndex> fixtureSpecs() {
    namespace Writer = OmbryLibrary::SpecPackWriter;
    // The meaning of "s" depends on its place: beside "n" it lists subcommands, inside an "a"
    // entry it lists suggested values.
    const std::map<std::string, Writer::Specification> specs{
        {"tool",
         {{"tool"},
          R"({"n":["tool"],"s":[{"n":["build"]},{"n":["bench"]}],"o":[{"n":["--verbose","-v"]},{"n":["--quiet"]}]})"}},
        {"cat", {{"cat"}, R"({"n":["cat"],"a":[{"t":["filepaths"],"v":true}]})"}},
        {"bare", {{"bare"}, R"({"n":["bare"],"s":[{"n":["run"]}]})"}},
        {"say", {{"say"}, R"({"n":["say"],"a":[{"s":["hello","world"]}]})"}},
        {"free", {{"free"}, R"({"n":["free"]})"}},
    };
    return std::make_shared<SpecIndex>(Writer::pack(specs, "fixture", "0", "none"));
}

TEST(InlineCompletionPromptTest, AcceptsAgainstTheSpecificationIndex) {
    const auto specs = fixtureSpecs();
    struct Row {
        const char* candidate;
        const char* line;
        bool accepted;
    };
    // An answer is refused only when the index has something to compare it with. For "tool b" the
    // word being typed starts at offset 5, and the rest of the answer from there must be a listed
    // entry: build passes, bxyz does not, and "t" is too short to reach it. bare lists no options,
    // so "-x" cannot be called wrong. The command name itself is checked while it is still being
    // typed, which is why tol fails but "unknown thing" passes.
    const Row rows[] = {
        {"anything at all", "", true},            // nothing typed
        {"tool anything", "tool ", true},         // the line ends with a space
        {"tool build", "to", true},               // a known command name
        {"/usr/bin/tool build", "/usr/b", true},  // looked up by its last path component
        {"tol build", "to", false},               // an unknown command name
        {"t", "tool b", false},                   // shorter than the typed line's last word start
        {"tool build", "tool b", true},           // a listed subcommand
        {"tool bxyz", "tool b", false},           // not listed
        {"tool --verbose", "tool --v", true},     // a listed option
        {"tool --version", "tool --v", false},    // an unlisted option
        {"bare -x", "bare -", true},              // no options at all
        {"cat file.txt", "cat fi", true},         // files are offered
        {"say hello", "say he", true},            // a suggested argument
        {"say help", "say he", false},
        {"free whatever", "free wh", true},     // no rows at all
        {"unknown thing", "unknown th", true},  // an unknown command offers no rows
    };
    for (const auto& row : rows)
        EXPECT_EQ(InlineCompletionPrompt::accepts(row.candidate, row.line, specs.get()),
                  row.accepted)
            << row.line << " -> " << row.candidate;
    // The same answer is refused in the table above; without an index nothing is checked.
    EXPECT_TRUE(InlineCompletionPrompt::accepts("tol build", "to", nullptr));
}

TEST(LatencyStatsTest, RecordsOnlyFiniteDurationsThatAreNotNegative) {
    LatencyStats stats;
    // NaN needs a test of its own kind: every ordered comparison with it is false, so value < 0
    // would let it through.
    for (const double value : {-0.001, std::numeric_limits<double>::infinity(), std::nan(""),
                               -std::numeric_limits<double>::infinity()})
        stats.record(value);
    EXPECT_TRUE(stats.samples.empty());
    stats.record(0);
    stats.record(-0.0);
    stats.record(0.25);
    // -0.0 equals 0 in this comparison, so it shows that the sample was kept, not that its sign
    // was.
    EXPECT_EQ(stats.samples, (std::vector<double>{0, -0.0, 0.25}));
}

TEST(LatencyStatsTest, PercentileRankRule) {
    LatencyStats stats;
    EXPECT_EQ(stats.percentile(50), std::nullopt);
    stats.record(0.3);
    // With one sample the highest rank is 0, and infinity times 0 is NaN, so a percentile has to
    // be bounded before it is multiplied to give 0.3 here.
    for (const double p : {0.0, 50.0, 100.0, -20.0, 1e300, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(stats.percentile(p), 0.3) << p;

    LatencyStats ten;
    // Recorded out of order, so the right answers need sorting. The rank is p / 100 times 9,
    // counted from 0: for 50 it rounds to 5, the sixth smallest value.
    for (const double value : {0.9, 0.1, 0.5, 0.3, 0.7, 0.2, 0.8, 0.4, 1.0, 0.6}) ten.record(value);
    EXPECT_EQ(ten.percentile(50), 0.6);  // rank 4.5 rounds away from zero to 5
    EXPECT_EQ(ten.percentile(0), 0.1);
    EXPECT_EQ(ten.percentile(100), 1.0);
    EXPECT_EQ(ten.percentile(-10), 0.1);
    EXPECT_EQ(ten.percentile(250), 1.0);
    EXPECT_EQ(ten.percentile(std::numeric_limits<double>::infinity()), 1.0);
    // NaN cannot be bounded to either end as infinity can, so it gets no value.
    EXPECT_EQ(ten.percentile(std::nan("")), std::nullopt);
    EXPECT_EQ(ten.samples.front(), 0.9);  // the stored order stays
}

}  // namespace
