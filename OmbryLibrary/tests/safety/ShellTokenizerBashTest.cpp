// The tokenizer's words against real bash's over lines without expansions. Every simple
// command of a line starts with "p N": a function that writes its other arguments, each ended
// by NUL, into the file N, so pipelines and redirections are compared too.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OmbryLibrary/safety/ShellTokenizer.h"

namespace {

using OmbryLibrary::ShellTokenizer;
namespace fs = std::filesystem;

// Gives each test a folder of its own, which is also bash's working directory. The out folder
// inside it holds only what p writes, so files made by a line's redirections are not counted as
// commands.
class ShellTokenizerBashTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) /
                  ("tokenizer-bash-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run with the same process id would otherwise pass for fresh
        // results.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the line under bash with globbing off; returns bash's exit status.
    int runBash(const std::string& line) {
        // printf reuses its format for each argument, so a, b becomes a NUL b NUL. With set -f, an
        // unquoted pattern would stay as typed instead of turning into file names.
        const std::string script =
            "set -f; p() { n=$1; shift; printf '%s\\0' \"$@\" > \"$OUT/$n\"; }\n" + line + "\n";
        const auto scriptFile = folder_ / "script.sh";
        // The file is closed, and so complete, before the fork; bash could otherwise read a
        // partial script.
        std::ofstream(scriptFile, std::ios::binary) << script;
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("OUT", (folder_ / "out").c_str(), 1);
            // Relative redirection targets such as file.txt land in the test folder. On failure
            // the child leaves through _exit, so it never returns into the test runner as a second
            // copy.
            if (::chdir(folder_.c_str()) != 0) ::_exit(126);
            ::execlp("bash", "bash", "--norc", "--noprofile", scriptFile.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A bash ended by a signal has no exit status; -1 keeps it from looking like success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Splits at NUL because an argument can hold spaces and line breaks but never a NUL. Two NULs
    // in a row give an empty word, and a file that cannot be opened gives an empty list.
    std::vector<std::string> bashWords(const std::string& index) {
        std::ifstream in(folder_ / "out" / index, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> words;
        std::string word;
        for (const char byte : bytes) {
            if (byte == '\0') {
                words.push_back(word);
                word.clear();
            } else {
                word += byte;
            }
        }
        return words;
    }

    fs::path folder_;
};

TEST_F(ShellTokenizerBashTest, WordsMatchBash) {
    // The number after p must be unique within a line, since it names the output file. The last
    // line needs wait, or bash could exit before the background command has written its words.
    const std::vector<std::string> corpus{
        "p 1 plain words here",
        "p 1 'single quoted' \"double quoted\" mixed'single'\"double\"",
        "p 1 'it''s' \"a\\\"b\" \"back\\\\slash\" \"keep\\n\" '\\n'",
        "p 1 escaped\\ space \\'quote\\' \\\"dq\\\" back\\\\slash",
        "p 1 joined\\\nline next",
        "p 1 \"multi\nline\" 'also\nthis'",
        "p 1 '' \"\" x''y",
        "p 1 tab\there   many    spaces",
        "p 1 a#b c # comment here",
        "# whole comment\np 1 after",
        "p 1 a; p 2 b && p 3 c",
        "p 1 a || true; p 2 b",
        "p 1 a | p 2 b | p 3 c",
        "p 1 x |& p 2 y",
        "p 1 a\np 2 b\n\np 3 c",
        "{ p 1 grouped; }",
        "( p 1 sub ) ; (p 2 tight)",
        "p 1 out >file.txt more",
        "p 1 x 2>err.txt y >>app.txt z",
        "p 1 a 2>&1 b",
        "p 1 a >|clobber.txt b &>both.txt c",
        "p 1 a <>rw.txt b",
        "p 1 a2>notfd.txt",
        "p 1 \"semi;colon\" 'pipe|bar' amp\\&and",
        "p 1 \"dollar\\$sign\" 'brace}' x}y",
        "p 1 caf\u00e9 \u65e5\u672c \"\u00e9\u0301\"",
        "p 1 a=b c==d =e",
        "p 1 x & wait",
    };
    for (const auto& line : corpus) {
        SCOPED_TRACE(line);
        // Numbers repeat from line to line, so an old file 2 would be counted for a line that only
        // writes file 1.
        for (const auto& entry : fs::directory_iterator(folder_ / "out")) fs::remove(entry);
        ASSERT_EQ(runBash(line), 0);
        const auto result = ShellTokenizer::tokenize(line);
        EXPECT_FALSE(result.isOpaque());
        const auto commands = ShellTokenizer::simpleCommands(result.tokens);
        std::size_t compared = 0;
        for (const auto& command : commands) {
            // Commands such as true and wait write no file and have nothing to compare.
            if (command.words.empty() || command.words[0].text != "p") continue;
            ASSERT_GE(command.words.size(), 2U);
            std::vector<std::string> ours;
            // Words 0 and 1 are p and the file number, which p shifts away before it writes.
            for (std::size_t at = 2; at < command.words.size(); ++at) {
                EXPECT_FALSE(command.words[at].expands) << command.words[at].text;
                ours.push_back(command.words[at].text);
            }
            EXPECT_EQ(ours, bashWords(command.words[1].text));
            ++compared;
        }
        std::size_t written = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_ / "out")) {
            ++written;
        }
        // Comparing words alone would miss a command that the tokenizer failed to split off. For
        // three piped commands, both counts must be 3.
        EXPECT_EQ(compared, written);
        EXPECT_GT(compared, 0U);
    }
}

// Redirection targets are the words bash writes to.
TEST_F(ShellTokenizerBashTest, RedirectionTargetsMatchBash) {
    // Adjacent quoted parts join into one name, so the targets are "one file", "twofile" and
    // "three file".
    const std::string line = "p 1 a >'one file' 2>\"two\"'file' b >>three\\ file";
    ASSERT_EQ(runBash(line), 0);
    const auto commands = ShellTokenizer::simpleCommands(ShellTokenizer::tokenize(line).tokens);
    ASSERT_EQ(commands.size(), 1U);
    for (const auto& redirect : commands[0].redirects) {
        ASSERT_TRUE(redirect.target);
        EXPECT_TRUE(fs::exists(folder_ / *redirect.target)) << *redirect.target;
    }
    // The loop would pass with no redirections at all; the count rules that out.
    EXPECT_EQ(commands[0].redirects.size(), 3U);
}

}  // namespace
