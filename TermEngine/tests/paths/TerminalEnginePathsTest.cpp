// File paths under a cell of an engine fed by real tools on a pseudo-terminal (gcc, ls -F, git
// diff), resolved in a temporary tree; the existence checks run without the engine lock.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/links/PtyProgram.h"

namespace TermEngine::Testing {
namespace {

using namespace std::chrono_literals;
using TermEngine::TerminalPath;

// Each test puts files in `tree_` and text on the engine's screen, by feeding it or by running a
// tool in the tree, then asks which path lies under a cell. Expected values compare whole
// `TerminalPath` objects where possible, so a wrong range fails as well as a wrong name.
class EnginePaths : public EngineFixture {
  protected:
    // The view row whose text starts with the prefix, and the column where `at` begins in it
    // (the rows hold ASCII only, one column per byte).
    std::pair<std::int64_t, std::int64_t> find(const std::string& prefix,
                                               const std::string& at) const {
        const std::vector<std::string> lines = engine_->viewportLines();
        for (std::size_t row = 0; row < lines.size(); ++row) {
            // The first matching row wins, so a prefix must be long enough to tell similar rows
            // apart: "src/main.c:2:10: error" and "src/main.c: In function" share their first ten
            // characters.
            if (lines[row].starts_with(prefix)) {
                return {static_cast<std::int64_t>(row),
                        static_cast<std::int64_t>(lines[row].find(at))};
            }
        }
        ADD_FAILURE() << prefix << " not on screen: " << ::testing::PrintToString(lines);
        // The failure is already recorded; a valid pair lets the caller go on.
        return {0, 0};
    }
    std::optional<TerminalPath> pathAt(std::pair<std::int64_t, std::int64_t> place) {
        // A place is (row, column), as `find` returns it, while the engine takes the column first,
        // hence `second` before `first`. Relative names are looked up from the tree's root.
        return engine_->path(place.second, place.first, tree_.path.string(),
                             (tree_.path / "home").string());
    }
    std::string in(const std::string& relative) const { return (tree_.path / relative).string(); }
    void write(const std::string& relative, const std::string& text) {
        // An output stream creates no directories, so the parents must exist first. The temporary
        // stream closes at the end of its statement, so the text is in the file before a tool
        // reads it.
        std::filesystem::create_directories((tree_.path / relative).parent_path());
        std::ofstream(tree_.path / relative) << text;
    }

    TemporaryTree tree_;
};

TEST_F(EnginePaths, GccErrorsResolveWithLineAndColumn) {
    write("src/main.c", "int main(void) {\n  return undeclared_name;\n}\n");
    const std::optional<std::int32_t> status = runOnPty(
        engine_,
        {"/usr/bin/gcc", "-fdiagnostics-color=never", "-c", "src/main.c", "-o", "/dev/null"},
        tree_.path);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const auto place = find("src/main.c:2:10: error", "main.c");
    const std::optional<TerminalPath> path = pathAt(place);
    ASSERT_TRUE(path.has_value());
    // The cell asked about is column 4, the "m" of "main.c", yet the range covers the whole name:
    // "src/main.c" is ten characters, columns 0 to 9 with the end included. The ":2:10" goes into
    // line and column and stays out of the range.
    EXPECT_EQ(*path, (TerminalPath{in("src/main.c"), false, 2, 10, place.first, 0, 9}));
    // "src/main.c: In function ..." keeps its colon, and so names nothing.
    EXPECT_EQ(pathAt(find("src/main.c: In function", "main.c")), std::nullopt);
}

TEST_F(EnginePaths, LsTypeMarksAreDroppedWhenTheNameNeedsIt) {
    write("run.sh", "#!/bin/sh\n");
    // Without an execute bit `ls -F` would print the name with no "*", and the lookup below would
    // find no row.
    std::filesystem::permissions(tree_.path / "run.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory(tree_.path / "sub");
    std::filesystem::create_symlink("run.sh", tree_.path / "link");
    ASSERT_EQ(runOnPty(engine_, {"/bin/ls", "-F", "-1"}, tree_.path), 0);
    const auto run = find("run.sh*", "run");
    // The path loses the mark but the range keeps it: "run.sh" fills columns 0 to 5 and the "*" is
    // column 6. "link@" ends at 4 and "sub/" at 3 in the same way.
    EXPECT_EQ(pathAt(run),
              (TerminalPath{in("run.sh"), false, std::nullopt, std::nullopt, run.first, 0, 6}));
    const auto link = find("link@", "link");
    // The link itself is the result, not the "run.sh" it points to.
    EXPECT_EQ(pathAt(link),
              (TerminalPath{in("link"), false, std::nullopt, std::nullopt, link.first, 0, 4}));
    const auto sub = find("sub/", "sub");
    EXPECT_EQ(pathAt(sub),
              (TerminalPath{in("sub"), true, std::nullopt, std::nullopt, sub.first, 0, 3}));
}

TEST_F(EnginePaths, GitDiffHeadersResolveWithoutTheirSidePrefix) {
    write("lib/util.c", "int util;\n");
    // The file is committed first and changed afterwards, so the diff has one modified file with
    // both an "a/" and a "b/" side. The steps are joined by "&&", so a failed one gives a nonzero
    // status and stops the test at the assertion.
    const std::string script =
        "git -c init.defaultBranch=main init -q . && git add . && "
        "git -c user.name=t -c user.email=t@example.com commit -qm first && "
        "echo 'int more;' >> lib/util.c && git --no-pager diff --no-color";
    ASSERT_EQ(runOnPty(engine_, {"/bin/sh", "-c", script}, tree_.path), 0);
    const auto minus = find("--- a/lib/util.c", "lib");
    // The prefix is absent from the path but present in the range: "--- " takes columns 0 to 3 and
    // the twelve characters of "a/lib/util.c" take 4 to 15.
    EXPECT_EQ(pathAt(minus), (TerminalPath{in("lib/util.c"), false, std::nullopt, std::nullopt,
                                           minus.first, 4, 15}));
    const auto plus = find("+++ b/lib/util.c", "b/lib");
    EXPECT_EQ(pathAt(plus), (TerminalPath{in("lib/util.c"), false, std::nullopt, std::nullopt,
                                          plus.first, 4, 15}));
    const auto header = find("diff --git", "b/lib");
    ASSERT_TRUE(pathAt(header).has_value());
    // "diff --git " is 11 columns, "a/lib/util.c" 12 and the blank one more, so the second name
    // starts at column 24.
    EXPECT_EQ(pathAt(header)->startCol, 24);
}

TEST_F(EnginePaths, WideNamesResolveFromTheirLeftHalfOnly) {
    write("\xe6\x97\xa5\xe6\x9c\xac.txt", "x");
    feed("\xe6\x97\xa5\xe6\x9c\xac.txt\r\n");
    const std::optional<TerminalPath> path =
        engine_->path(0, 0, tree_.path.string(), "/nonexistent");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->path, in("\xe6\x97\xa5\xe6\x9c\xac.txt"));
    EXPECT_EQ(path->startCol, 0);
    // Two wide characters take two cells each and ".txt" takes four, so the name fills columns 0
    // to 7.
    EXPECT_EQ(path->endCol, 7);
    // Column 2 is the left half of the second character and finds the whole name; column 1, the
    // right half of the first, finds nothing.
    EXPECT_EQ(engine_->path(2, 0, tree_.path.string(), "/nonexistent")->startCol, 0);
    EXPECT_EQ(engine_->path(1, 0, tree_.path.string(), "/nonexistent"), std::nullopt);
    EXPECT_EQ(engine_->path(-1, 0, tree_.path.string(), "/nonexistent"), std::nullopt);
    EXPECT_EQ(engine_->path(80, 0, tree_.path.string(), "/nonexistent"), std::nullopt);
}

TEST_F(EnginePaths, ExistenceChecksRunWithoutTheEngineLock) {
    write("src/main.c", "x");
    feed("src/main.c:3\r\n");
    int checks = 0;
    bool engineFree = true;
    auto check = [&](const std::string& path) {
        ++checks;
        // Another thread's engine call must get through while the check runs.
        auto other =
            std::async(std::launch::async, [&] { return engine_->commandLine().cellRole(0, 0); });
        // A call still blocked after ten seconds clears the flag, and the leading `engineFree &&`
        // keeps a later check from setting it again.
        engineFree = engineFree && other.wait_for(10s) == std::future_status::ready;
        return TermEngine::PathDetector::defaultFileExists(path);
    };
    const std::optional<TerminalPath> path =
        engine_->path(2, 0, tree_.path.string(), "/nonexistent", check);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->line, 3);
    // The flag starts as true, so it proves something only if the check ran at least once.
    EXPECT_GE(checks, 1);
    EXPECT_TRUE(engineFree);
}

TEST_F(EnginePaths, HostileTextOnScreenRunsNothing) {
    feed("$(touch pwned) `touch pwned2` ;touch pwned3 | touch pwned4 && x=$(id>pwned5)\r\n");
    for (std::int64_t column = 0; column < 80; ++column) {
        EXPECT_EQ(engine_->path(column, 0, tree_.path.string(), tree_.path.string()), std::nullopt)
            << column;
    }
    // This test writes no file, so whatever turns up in the tree counts as a failure.
    for (const auto& entry : std::filesystem::directory_iterator(tree_.path))
        ADD_FAILURE() << entry.path();
}

}  // namespace
}  // namespace TermEngine::Testing
