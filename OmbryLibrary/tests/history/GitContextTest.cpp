#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>

#include "OmbryLibrary/history/GitContext.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class GitContextTest : public ::testing::Test {
  protected:
    Testing::TemporaryFolder folder{"ombry-git-context"};
    std::string root = folder.path.string();
};

TEST_F(GitContextTest, findsTheRepositoryAboveAndItsBranch) {
    write(folder.path / "repo/.git/HEAD", "ref: refs/heads/main\n");
    fs::create_directories(folder.path / "repo/a/b");
    const auto found = GitContext::info(root + "/repo/a/./c/../b");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->root, root + "/repo");
    EXPECT_EQ(found->branch, "main");
}

TEST_F(GitContextTest, branchForms) {
    struct Case {
        std::string head;
        std::optional<std::string> branch;
    };
    const Case cases[] = {
        {"ref: refs/heads/feature/x\n", "feature/x"},
        {"ref: refs/remotes/origin/main", "refs/remotes/origin/main"},
        {"0123456789abcdef0123456789abcdef01234567\n", "0123456"},
        {"abc", std::nullopt},
        {"  \n", std::nullopt},
    };
    for (const auto& item : cases) {
        write(folder.path / "r/.git/HEAD", item.head);
        const auto found = GitContext::info(root + "/r");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->branch, item.branch) << item.head;
    }
    fs::remove(folder.path / "r/.git/HEAD");
    EXPECT_EQ(GitContext::info(root + "/r"), (GitContext::Info{root + "/r", std::nullopt}));
}

TEST_F(GitContextTest, gitFileNamesTheGitDirectory) {
    write(folder.path / "main/.git/worktrees/w/HEAD", "ref: refs/heads/topic\n");
    write(folder.path / "w/.git", "gitdir: ../main/.git/worktrees/w\n");
    EXPECT_EQ(GitContext::info(root + "/w"), (GitContext::Info{root + "/w", "topic"}));
    write(folder.path / "abs/.git", "\n\ngitdir: \t" + root + "/main/.git/worktrees/w \t\n");
    EXPECT_EQ(GitContext::info(root + "/abs"), (GitContext::Info{root + "/abs", "topic"}));
}

TEST_F(GitContextTest, aMalformedGitFileEndsTheSearch) {
    write(folder.path / "outer/.git/HEAD", "ref: refs/heads/main\n");
    write(folder.path / "outer/w/.git", "garbage\ngitdir: /x\n");
    EXPECT_FALSE(GitContext::info(root + "/outer/w"));
}

TEST_F(GitContextTest, searchIsBoundedToSixtyFourFolders) {
    write(folder.path / "deep/.git/HEAD", "ref: refs/heads/main\n");
    fs::path path = folder.path / "deep";
    for (int level = 0; level < 63; ++level) path /= "d";
    fs::create_directories(path);
    EXPECT_TRUE(GitContext::info(path.string()));
    EXPECT_FALSE(GitContext::info((path / "d").string()));
}

TEST_F(GitContextTest, rootWithoutRepositoryGivesNothing) {
    if (fs::exists("/.git")) GTEST_SKIP() << "this machine's root is a repository";
    EXPECT_FALSE(GitContext::info("/"));
}

// A named pipe where the files are must not block the lookup, nor a file of unbounded size.
TEST_F(GitContextTest, pipesAndHugeFilesGiveNoResultWithoutBlocking) {
    fs::create_directories(folder.path / "fifo/.git");
    ASSERT_EQ(::mkfifo((folder.path / "fifo/.git/HEAD").c_str(), 0600), 0);
    fs::create_directories(folder.path / "fifofile");
    ASSERT_EQ(::mkfifo((folder.path / "fifofile/.git").c_str(), 0600), 0);
    write(folder.path / "huge/.git",
          "gitdir: /x" + std::string(GitContext::maximumFileBytes, '\n'));
    auto lookup = std::async(std::launch::async, [&] {
        return std::make_tuple(GitContext::info(root + "/fifo"),
                               GitContext::info(root + "/fifofile"),
                               GitContext::info(root + "/huge"));
    });
    ASSERT_EQ(lookup.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [fifoHead, fifoFile, huge] = lookup.get();
    EXPECT_EQ(fifoHead, (GitContext::Info{root + "/fifo", std::nullopt}));
    EXPECT_FALSE(fifoFile);
    EXPECT_FALSE(huge);
}

}  // namespace
}  // namespace OmbryLibrary
