/*
 * Builds small repositories by hand in a temporary folder and asks a source that reads the files
 * itself for their branch. The first test gives HEAD a range of shapes, from a plain reference to
 * a fifo, and checks both the answer and the time it took. The second follows a .git file to the
 * real repository from a folder below it, and asks about a folder that does not exist.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/pane/GitBranchSource.h"

using namespace Ombry;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// Repositories whose HEAD cannot be trusted give no branch, promptly, and never hang.
TEST(GitBranchSourceTest, HostileHeadsAreLeftOut) {
    QTemporaryDir root;
    const fs::path base = root.path().toStdString();
    // The name serves as the repository's folder and as the trace label, so it must be unique.
    const struct {
        const char* name;
        std::function<void(const fs::path& git)> make;
        std::optional<std::string> branch;
    } cases[] = {
        {"plain", [](const fs::path& git) { writeFile(git / "HEAD", "ref: refs/heads/feature\n"); },
         "feature"},
        {"fifo", [](const fs::path& git) { ASSERT_EQ(::mkfifo((git / "HEAD").c_str(), 0600), 0); },
         std::nullopt},
        {"huge",
         [](const fs::path& git) {
             // The reference itself is well formed, so it is the size alone that makes this HEAD
             // unacceptable.
             writeFile(git / "HEAD", "ref: refs/heads/x\n");
             fs::resize_file(git / "HEAD", std::uintmax_t{1} << 30);  // sparse, 1 GiB
         },
         std::nullopt},
        {"loop", [](const fs::path& git) { fs::create_symlink(git / "HEAD", git / "HEAD"); },
         std::nullopt},
        {"device", [](const fs::path& git) { fs::create_symlink("/dev/zero", git / "HEAD"); },
         std::nullopt},
        {"missing", [](const fs::path&) {}, std::nullopt},
    };
    const auto source = GitBranchSource::readingRepositoryFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path repository = base / c.name;
        fs::create_directories(repository / ".git");
        c.make(repository / ".git");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(source->branch((repository).string()), c.branch);
        // A plain open of the fifo would wait for a writer that never comes, and reading /dev/zero
        // never ends, so the right answer must also arrive soon.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

TEST(GitBranchSourceTest, WorktreeFileAndVanishedFolder) {
    QTemporaryDir root;
    const fs::path base = root.path().toStdString();
    fs::create_directories(base / "main.git");
    writeFile(base / "main.git" / "HEAD", "ref: refs/heads/topic\n");
    fs::create_directories(base / "tree" / "sub");
    // Here .git is a file that names the repository, as in a linked worktree. The search climbs
    // from sub to tree, follows gitdir to main.git and reads topic from its HEAD.
    writeFile(base / "tree" / ".git", "gitdir: " + (base / "main.git").string() + "\n");
    const auto source = GitBranchSource::readingRepositoryFiles();
    EXPECT_EQ(source->branch((base / "tree" / "sub").string()), "topic");
    // A folder that is gone gives no branch rather than an exception.
    EXPECT_EQ(source->branch((base / "gone" / "away").string()), std::nullopt);
}
