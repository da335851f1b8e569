/*
 * Checks the shell text made from history entries in two ways: as exact strings, and by running it
 * under sh in temporary folders. The tables pin when a cd, a host comment or an exit code comment
 * is written. The runs then show that quoting, tilde expansion and the stop on a failed cd work in
 * a real shell, judged by the marker files that the replayed commands leave behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/CommandOutput.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/timeline/CommandScript.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Testing::commandOutput;
using Testing::TemporaryFolder;

// Arguments left out stay empty optionals, which differ from values: entry("none") has no exit
// code, while an exit code of 0 is a known success. Neither gets a comment in the script.
HistoryEntry entry(std::string command, std::optional<std::string> cwd = {},
                   std::optional<std::string> host = {},
                   std::optional<std::int32_t> exitCode = {}) {
    HistoryEntry made;
    made.command = std::move(command);
    made.cwd = std::move(cwd);
    made.host = std::move(host);
    made.exitCode = exitCode;
    return made;
}

const std::string header = "#!/bin/sh\n# Replayed from Ombry's command timeline.\n";

TEST(CommandScriptTest, scriptLinesAsATable) {
    struct Case {
        const char* name;
        std::vector<HistoryEntry> entries;
        std::string body;
    };
    // The script remembers the last folder and host it has seen, and an entry without one leaves
    // that memory alone. Folders are compared as text, so "/home/me/" after "/home/me" gets its
    // own cd. The tilde stays outside the quotes, because sh expands only an unquoted one. In the
    // last row each control character or line separator becomes one "?": one after "evil", then
    // six for \r, \x7f, U+0085, U+2028, U+2029 and \x1b.
    const Case cases[] = {
        {"empty", {}, ""},
        {"one folder",
         {entry("make", "/src"), entry("make test", "/src")},
         "cd /src || exit 1\nmake\nmake test\n"},
        {"hosts A A B A",
         {entry("a1", {}, "A"), entry("a2", {}, "A"), entry("b", {}, "B"), entry("a3", {}, "A")},
         "a1\na2\n# --- on B\nb\n# --- on A\na3\n"},
        {"no host keeps the remembered one",
         {entry("a1", {}, "A"), entry("x"), entry("a2", {}, "A")},
         "a1\nx\na2\n"},
        {"folder survives a gap",
         {entry("one", "/src"), entry("two"), entry("three", "/src")},
         "cd /src || exit 1\none\ntwo\nthree\n"},
        {"returning to a folder",
         {entry("one", "/src"), entry("two", "/tmp"), entry("three", "/src")},
         "cd /src || exit 1\none\ncd /tmp || exit 1\ntwo\ncd /src || exit 1\nthree\n"},
        {"exit codes",
         {entry("ok", {}, {}, 0), entry("none"), entry("bad", {}, {}, 2), entry("neg", {}, {}, -1)},
         "ok\nnone\n# exited with 2:\nbad\n# exited with -1:\nneg\n"},
        {"home and inside it",
         {entry("h", "/home/me"), entry("s", "/home/me/"), entry("p", "/home/me/My Project")},
         "cd ~ || exit 1\nh\ncd ~/'' || exit 1\ns\ncd ~/'My Project' || exit 1\np\n"},
        {"commands verbatim",
         {entry("echo 'it''s' $HOME"), entry("cat <<X\nline\nX")},
         "echo 'it''s' $HOME\ncat <<X\nline\nX\n"},
        {"host line break stays a comment",
         {entry("a", {}, "A"), entry("b", {}, "evil\ntouch pwned\r\x7f\u0085\u2028\u2029\x1b")},
         "a\n# --- on evil?touch pwned??????\nb\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CommandScript::script(test.entries, "/home/me"), header + test.body);
    }
}

TEST(CommandScriptTest, oneLinerAsATable) {
    struct Case {
        std::vector<HistoryEntry> entries;
        std::string expected;
    };
    // Each command is trimmed, also of Unicode spaces such as U+3000 and U+00A0. Blank commands
    // and those with an inner line break are left out, not joined, so a list with nothing else
    // gives an empty string.
    const Case cases[] = {
        {{entry("make"), entry("  make test\t")}, "make && make test"},
        {{entry("echo one\necho two")}, ""},
        {{entry("ls"), entry("   ")}, "ls"},
        {{entry("ls"), entry("a\nb"), entry("\u3000pwd\u00a0")}, "ls && pwd"},
        {{}, ""},
    };
    for (const Case& test : cases) EXPECT_EQ(CommandScript::oneLiner(test.entries), test.expected);
}

// Runs the script with Debian's sh in the folder with HOME set to home; its output and status.
std::string runScript(const fs::path& folder, const std::string& script, const fs::path& home) {
    Testing::writeFile(folder / "replay.sh", script);
    // With -n the shell only parses, so a syntax error is reported here and not mixed up with the
    // status of the real run.
    EXPECT_EQ(commandOutput("sh -n " + (folder / "replay.sh").string() + " && echo syntax-ok"),
              "syntax-ok\n");
    // The paths are pasted unquoted, so both must be free of spaces and shell characters. HOME is
    // set for this one sh, which makes ~ mean the test's folder. The semicolon lets the status be
    // printed after a failed script too.
    return commandOutput("cd " + folder.string() + " && HOME=" + home.string() +
                         " sh replay.sh 2>/dev/null; echo \"status=$?\"");
}

TEST(CommandScriptTest, replayRunsInEveryFolderUnderRealSh) {
    const TemporaryFolder home("ombry-replay-home");
    const TemporaryFolder outside("ombry-replay-outside");
    const std::vector<fs::path> folders = {
        home.path,
        home.path / "My Project",
        home.path / "it's \"quoted\"",
        home.path / "$HOME and `x` ~",
        home.path / "~tilde",
        outside.path / "a b; touch injected",
    };
    std::vector<HistoryEntry> entries;
    for (std::size_t at = 0; at < folders.size(); ++at) {
        fs::create_directories(folders[at]);
        // The marker's path is relative, so marker3 ends up in folders[3] only if the cd before it
        // reached exactly that folder.
        entries.push_back(entry("touch marker" + std::to_string(at), folders[at].string(), "here"));
    }
    const std::string script = CommandScript::script(entries, home.path.string());
    EXPECT_EQ(runScript(outside.path, script, home.path), "status=0\n");
    for (std::size_t at = 0; at < folders.size(); ++at)
        EXPECT_TRUE(fs::exists(folders[at] / ("marker" + std::to_string(at)))) << folders[at];
    // If sh had split the last folder's name at its semicolon, touch would have run in the
    // starting folder or in "a b".
    EXPECT_FALSE(fs::exists(outside.path / "injected"));
    EXPECT_FALSE(fs::exists(outside.path / "a b" / "injected"));
}

TEST(CommandScriptTest, removedFolderStopsTheReplay) {
    const TemporaryFolder home("ombry-replay-home");
    const fs::path gone = home.path / "gone";
    // The folder "gone" is never created, so its cd fails and "|| exit 1" ends the script with 1.
    // The third entry names no folder: without that exit it would run in the folder reached last.
    const std::vector<HistoryEntry> entries = {
        entry("touch first", home.path.string()),
        entry("touch second", gone.string()),
        entry("touch third"),
    };
    EXPECT_EQ(runScript(home.path, CommandScript::script(entries, home.path.string()), home.path),
              "status=1\n");
    EXPECT_TRUE(fs::exists(home.path / "first"));
    EXPECT_FALSE(fs::exists(home.path / "second"));
    EXPECT_FALSE(fs::exists(home.path / "third"));
}

TEST(CommandScriptTest, hostileHostStaysInsideItsComment) {
    const TemporaryFolder home("ombry-replay-home");
    // The first host of a script gets no comment, so an entry from "good" has to come before the
    // hostile one.
    const std::vector<HistoryEntry> entries = {
        entry("true", {}, "good"),
        entry("true", {}, "evil\ntouch pwned\rtouch pwned2\u2028touch pwned3"),
    };
    EXPECT_EQ(runScript(home.path, CommandScript::script(entries, home.path.string()), home.path),
              "status=0\n");
    for (const char* name : {"pwned", "pwned2", "pwned3"})
        EXPECT_FALSE(fs::exists(home.path / name)) << name;
}

}  // namespace
}  // namespace OmbryLibrary
