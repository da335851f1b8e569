/*
 * Checks how git status output becomes one badge for each direct child of a folder. The first
 * tests feed hand-written status codes, records and maps to the parsing and reducing functions.
 * Others build real repositories with /usr/bin/git, read them with local(), and run the words of
 * remoteCommand() through /bin/sh so that parseRemoteOutput() can be held against the same
 * repository. Tests that touch the disk work in a scratch folder of their own, so no state passes
 * from one to the next.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/git/GitStatusBadges.h"
#include "OmbryLibrary/process/ProcessRunner.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using namespace GitStatusBadges;

// Copies by the view's length, so NUL bytes inside the text survive. A bare literal is cut at its
// first NUL on the way into the view, which is why callers append '\0' to a std::string instead.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The modes and object ids that stand between the fourth field and the path in a "1" or "2"
// record. The trailing space matters: the path is appended straight after it.
const std::string hashes =
    "100644 100644 100644 1111111111111111111111111111111111111111 "
    "2222222222222222222222222222222222222222 ";

// Owns one scratch folder for the length of a test; the destructor removes it with everything the
// test wrote there.
struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        // A named, mutable string, because mkdtemp replaces the X characters in place and returns
        // that same buffer.
        std::string pattern = (fs::temp_directory_path() / "ombry-git-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(path); }
};

// Creates missing parent folders first, since ofstream makes none. An existing file is replaced,
// and the temporary stream closes at the end of the statement, so the text is written out before
// the next git command reads it.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Runs one git command that must succeed. ASSERT_EQ leaves only this helper: a failed command
// marks the test as failed, but the calling test goes on.
void git(const fs::path& folder, std::vector<std::string> arguments) {
    // These options go in front because git takes -C and -c before the subcommand. Identity,
    // branch name and signing are fixed here so that the user's own git settings don't decide
    // them; a later checkout relies on the branch being called main.
    arguments.insert(arguments.begin(), {"-C", folder.string(), "-c", "user.name=t", "-c",
                                         "user.email=t@example.invalid", "-c",
                                         "init.defaultBranch=main", "-c", "commit.gpgsign=false"});
    const auto output =
        ProcessRunner::runBlocking("/usr/bin/git", arguments, std::nullopt, std::nullopt, 30);
    ASSERT_EQ(output.status, 0) << std::string(output.stderr.begin(), output.stderr.end());
}

TEST(GitStatusBadgesTest, BadgesKeepTheirLettersTitlesAndOrder) {
    EXPECT_EQ(rawValue(GitBadge::conflicted), "U");
    EXPECT_EQ(title(GitBadge::conflicted), "Conflict");
    EXPECT_EQ(gitBadge("?"), GitBadge::untracked);
    EXPECT_EQ(gitBadge("X"), std::nullopt);
    std::vector<GitBadge> all{GitBadge::ignored,    GitBadge::added,     GitBadge::modified,
                              GitBadge::conflicted, GitBadge::untracked, GitBadge::renamed,
                              GitBadge::deleted};
    // The smallest badge under this order is the one that wins when several meet in a folder, so
    // conflicted sorts first and ignored last.
    std::sort(all.begin(), all.end(), GitBadgePriorityLess{});
    EXPECT_EQ(all, (std::vector<GitBadge>{GitBadge::conflicted, GitBadge::modified,
                                          GitBadge::deleted, GitBadge::renamed, GitBadge::added,
                                          GitBadge::untracked, GitBadge::ignored}));
}

// The first character is the index state, the second the working tree, and "." means unchanged.
// Where both are set one badge must win: AM gives modified, MD gives deleted and RM stays renamed.
// Copies and type changes have no badge of their own and count as modified.
TEST(GitStatusBadgesTest, StatusCodesReduceToOneBadge) {
    struct Case {
        const char* xy;
        GitBadge badge;
    };
    for (const Case& each : {Case{"A.", GitBadge::added}, Case{"AM", GitBadge::modified},
                             Case{".D", GitBadge::deleted}, Case{"R.", GitBadge::renamed},
                             Case{"RM", GitBadge::renamed}, Case{"MD", GitBadge::deleted},
                             Case{"C.", GitBadge::modified}, Case{".T", GitBadge::modified}}) {
        EXPECT_EQ(badge(each.xy), each.badge) << each.xy;
    }
}

TEST(GitStatusBadgesTest, PorcelainRecordsAreReadOneByOne) {
    // The chain begins with a literal plus a std::string, so each later + '\0' appends a real NUL
    // to a string. A rename record is followed by its old path as a separate NUL-ended field,
    // which has to be consumed with it, or "old.txt" would be taken for a record.
    const std::string output = "1 .M N... " + hashes + "src/a b.txt" + '\0' +  //
                               "2 R. N... " + hashes + "R100 new.txt" + '\0' + "old.txt" + '\0' +
                               "1 .M short" + '\0' + "? after-short" + '\0' +
                               "u UU N... 100644 100644 100644 100644 " +
                               "1111111111111111111111111111111111111111 "
                               "2222222222222222222222222222222222222222 "
                               "3333333333333333333333333333333333333333 both.txt" +
                               '\0' + "? build/" + '\0' + "! notes.log" + '\0' + "#comment" + '\0' +
                               '\0' + "?" + '\0' + "1 \xff\xfe" + '\0';
    // The cut-off "1 .M short", the comment, the empty record, the lone "?" and the invalid UTF-8
    // leave no entry, and the records after them are still read. Paths keep their spaces, and a
    // folder keeps its closing slash.
    const StatusMap expected{
        {"src/a b.txt", GitBadge::modified},  {"new.txt", GitBadge::renamed},
        {"after-short", GitBadge::untracked}, {"both.txt", GitBadge::conflicted},
        {"build/", GitBadge::untracked},      {"notes.log", GitBadge::ignored}};
    EXPECT_EQ(parsePorcelain(bytesOf(output)), expected);
    EXPECT_TRUE(parsePorcelain({}).empty());
}

// Status paths are relative to the repository root. Each is cut to its first component below the
// listed folder, and the strongest badge wins: seen from /r, src gathers added, modified, ignored
// and deleted, and shows modified. The ignored folder cache/ gets no badge, while the ignored file
// notes.log does.
TEST(GitStatusBadgesTest, RepositoryStatusReducesToDirectChildren) {
    const StatusMap statuses{{"src/a.txt", GitBadge::added},     {"src/b.txt", GitBadge::modified},
                             {"build/", GitBadge::untracked},    {"notes.log", GitBadge::ignored},
                             {"cache/", GitBadge::ignored},      {"src/tmp.log", GitBadge::ignored},
                             {"src/deep/x.c", GitBadge::deleted}};
    EXPECT_EQ(badges("/r", "/r", statuses), (BadgeMap{{"src", GitBadge::modified},
                                                      {"build", GitBadge::untracked},
                                                      {"notes.log", GitBadge::ignored}}));
    // Closing slashes on the folder or the root make no difference. From here deep is the direct
    // child and takes its badge from deep/x.c.
    EXPECT_EQ(badges("/r/src/", "/r/", statuses), (BadgeMap{{"a.txt", GitBadge::added},
                                                            {"b.txt", GitBadge::modified},
                                                            {"tmp.log", GitBadge::ignored},
                                                            {"deep", GitBadge::deleted}}));
    auto conflicted = statuses;
    conflicted["src/c.txt"] = GitBadge::conflicted;
    EXPECT_EQ(badges("/r", "/r", conflicted).at("src"), GitBadge::conflicted);
    // "/r-old" shares its first characters with "/r" but lies outside it, so the comparison has to
    // stop at a path separator.
    EXPECT_TRUE(badges("/r-old", "/r", statuses).empty());
    EXPECT_TRUE(badges("/elsewhere", "/r", statuses).empty());
}

// The first line must be an absolute path ended by a newline. An error text, or a root whose
// newline is absent, gives nothing, whereas a complete root line alone is a repository with no
// changes.
TEST(GitStatusBadgesTest, RemoteOutputNeedsAnAbsoluteRootLine) {
    EXPECT_EQ(parseRemoteOutput(bytesOf("fatal: not a git repository\n")), std::nullopt);
    EXPECT_EQ(parseRemoteOutput(bytesOf("/repo")), std::nullopt);
    EXPECT_EQ(parseRemoteOutput(bytesOf("/repo\n")), (Repository{"/repo", {}}));
    EXPECT_EQ(parseRemoteOutput(bytesOf(std::string("/repo\n? x") + '\0')),
              (Repository{"/repo", {{"x", GitBadge::untracked}}}));
}

// A real repository with every kind of change, listed locally and through the remote command
// run by a local sh.
TEST(GitStatusBadgesTest, RealRepositoryGivesEveryBadgeLocallyAndRemotely) {
    TemporaryFolder scratch;
    // The apostrophe and the space would break the remote command line if the folder were not
    // quoted properly.
    const fs::path repo = scratch.path / "it's repo";
    fs::create_directories(repo);
    git(repo, {"init", "-q"});
    write(repo / "modified.txt", "one\n");
    write(repo / "deleted.txt", "gone\n");
    write(repo / "old name.txt", "rename me\n");
    write(repo / "conflict.txt", "base\n");
    write(repo / ".gitignore", "*.log\n");
    write(repo / "sub dir" / "inner.txt", "inner\n");
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", "base"});
    // Both branches rewrite conflict.txt from the same base commit, so the merge below can't
    // settle it by itself.
    git(repo, {"checkout", "-q", "-b", "other"});
    write(repo / "conflict.txt", "other\n");
    git(repo, {"commit", "-q", "-am", "other"});
    git(repo, {"checkout", "-q", "main"});
    write(repo / "conflict.txt", "main\n");
    git(repo, {"commit", "-q", "-am", "main"});
    {
        // Run directly rather than through git(), which would report the non-zero status wanted
        // here as a failure.
        const auto merge =
            ProcessRunner::runBlocking("/usr/bin/git",
                                       {"-C", repo.string(), "-c", "user.name=t", "-c",
                                        "user.email=t@example.invalid", "merge", "-q", "other"},
                                       std::nullopt, std::nullopt, 30);
        ASSERT_NE(merge.status, 0);  // a real conflict
    }
    // From here on the repository stays in the middle of the merge, so the conflict is listed
    // beside the changes made below.
    write(repo / "modified.txt", "two\n");
    fs::remove(repo / "deleted.txt");
    git(repo, {"mv", "old name.txt", "new name.txt"});
    write(repo / "added file.txt", "new\n");
    git(repo, {"add", "added file.txt"});
    write(repo / "untracked dir" / "a.txt", "u\n");
    write(repo / "ignored.log", "i\n");
    write(repo / "sub dir" / "inner.txt", "changed\n");

    const BadgeMap expected{
        {"modified.txt", GitBadge::modified}, {"deleted.txt", GitBadge::deleted},
        {"new name.txt", GitBadge::renamed},  {"conflict.txt", GitBadge::conflicted},
        {"added file.txt", GitBadge::added},  {"untracked dir", GitBadge::untracked},
        {"sub dir", GitBadge::modified}};
    const auto found = local(repo.string());
    ASSERT_TRUE(found.has_value());
    // The root is expected with symbolic links resolved, hence canonical().
    EXPECT_EQ(fs::path(found->root), fs::canonical(repo));
    EXPECT_EQ(badges(repo.string(), found->root, found->statuses), expected);
    EXPECT_FALSE(found->statuses.contains("ignored.log"));  // git is not asked for ignored files
    // Asked from a subfolder, the root is still the repository's and the paths are relative to it;
    // badges() does the cutting down to inner.txt.
    const auto inSub = local((repo / "sub dir").string());
    ASSERT_TRUE(inSub.has_value());
    EXPECT_EQ(badges((repo / "sub dir").string(), inSub->root, inSub->statuses),
              (BadgeMap{{"inner.txt", GitBadge::modified}}));

    // The remote vector joined with spaces is one shell line; a local sh plays the host.
    std::string line;
    // No quoting is added while joining, so each word must already be quoted for the shell that
    // reads the line.
    for (const auto& word : remoteCommand(repo.string())) line += (line.empty() ? "" : " ") + word;
    const auto remote =
        ProcessRunner::runBlocking("/bin/sh", {"-c", line}, std::nullopt, std::nullopt, 30);
    ASSERT_EQ(remote.status, 0);
    const auto parsed = parseRemoteOutput(remote.stdout);
    ASSERT_TRUE(parsed.has_value());
    // Compares root and statuses together, so the local and the remote way can't drift apart in
    // the paths or badges they report.
    EXPECT_EQ(*parsed, *found);

    // Outside a repository: nothing, locally and remotely.
    EXPECT_EQ(local(scratch.path.string()), std::nullopt);
    // Without this the second command would be appended to the first.
    line.clear();
    for (const auto& word : remoteCommand(scratch.path.string()))
        line += (line.empty() ? "" : " ") + word;
    const auto outside =
        ProcessRunner::runBlocking("/bin/sh", {"-c", line}, std::nullopt, std::nullopt, 30);
    EXPECT_TRUE(outside.stdout.empty());
    EXPECT_EQ(parseRemoteOutput(outside.stdout), std::nullopt);
}

TEST(GitStatusBadgesTest, ARepositorysFsmonitorCommandNeverRuns) {
    TemporaryFolder scratch;
    const fs::path repo = scratch.path / "repo";
    const fs::path marker = scratch.path / "marker";
    fs::create_directories(repo);
    git(repo, {"init", "-q"});
    write(repo / "a.txt", "a\n");
    git(repo, {"add", "a.txt"});
    git(repo, {"commit", "-q", "-m", "a"});
    // Set only after the commit, because git commands run from now on may start the hook and
    // create the marker themselves.
    git(repo, {"config", "core.fsmonitor", "touch '" + marker.string() + "'; false"});
    // Gives the status something to report, so an empty result can't pass for a correct one.
    write(repo / "a.txt", "b\n");
    const auto found = local(repo.string());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->statuses, (StatusMap{{"a.txt", GitBadge::modified}}));
    std::string line;
    for (const auto& word : remoteCommand(repo.string())) line += (line.empty() ? "" : " ") + word;
    ProcessRunner::runBlocking("/bin/sh", {"-c", line}, std::nullopt, std::nullopt, 30);
    // Has to come before the plain status below, which creates the marker.
    EXPECT_FALSE(fs::exists(marker));
    // The hook is real: a plain status runs it.
    ProcessRunner::runBlocking("/usr/bin/git", {"-C", repo.string(), "status", "--porcelain=v2"},
                               std::nullopt, std::nullopt, 30);
    EXPECT_TRUE(fs::exists(marker));
}

// A git that hangs, or floods its output, is stopped and gives nothing.
TEST(GitStatusBadgesTest, AHangingOrFloodingGitGivesNothing) {
    // Both scripts answer rev-parse with a root, so local() gets as far as the status call and
    // that is the step that hangs or floods. exec puts sleep or head in the shell's place, so
    // stopping the process stops the command itself.
    TemporaryFolder scratch;
    const fs::path hanging = scratch.path / "hanging-git";
    write(hanging,
          "#!/bin/sh\ncase \"$*\" in *rev-parse*) echo /x; exit 0;; esac\nexec sleep 60\n");
    const fs::path flooding = scratch.path / "flooding-git";
    write(flooding,
          "#!/bin/sh\ncase \"$*\" in *rev-parse*) echo /x; exit 0;; esac\n"
          "exec head -c 8000000 /dev/zero\n");
    // write() creates files without execute permission, and a script that can't start would give
    // the same empty result for the wrong reason.
    fs::permissions(hanging, fs::perms::owner_all);
    fs::permissions(flooding, fs::perms::owner_all);
    LocalRun run;
    run.executable = hanging.string();
    run.statusTimeout = 0.3;
    EXPECT_EQ(local(scratch.path.string(), run), std::nullopt);
    run.executable = flooding.string();
    // A long timeout leaves the size limit to end this run: the script sends 8,000,000 bytes
    // against a limit of 1,048,576.
    run.statusTimeout = 30;
    run.statusLimit = 1024 * 1024;
    EXPECT_EQ(local(scratch.path.string(), run), std::nullopt);
    // An executable that can't be started ends as an empty result too, not as an exception.
    run.executable = (scratch.path / "missing").string();
    EXPECT_EQ(local(scratch.path.string(), run), std::nullopt);
}

TEST(GitStatusBadgesTest, RemoteCommandQuotesTheFolder) {
    const auto words = remoteCommand("/srv/it's here");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "sh");
    EXPECT_EQ(words[1], "-c");
    // A single quote can't stand inside single quotes, so the text is closed, an escaped quote
    // added, and the text opened again.
    EXPECT_EQ(words[3], "'/srv/it'\\''s here'");
    // The script is quoted as a whole so that the first shell leaves "$0" alone. The inner sh
    // receives the next word, the folder, as $0, which keeps the path out of the script text.
    EXPECT_TRUE(words[2].starts_with("'git -c core.fsmonitor=false -C \"$0\" rev-parse"));
}

}  // namespace
}  // namespace OmbryLibrary
