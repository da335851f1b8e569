/*
 * Tests replacing a file through a temporary sibling that is renamed over it, in a fresh folder
 * for each test. writePrivateFile() does it in one call, while PrivateFileWriter takes the bytes
 * in pieces and needs commit() to make them appear under the final name. Each test looks at the
 * contents and at the folder's listing, since a leftover sibling is as much a failure as a wrong
 * text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/PrivateFile.h"

namespace fs = std::filesystem;

namespace {

class PrivateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the six X in place, so the pattern must be a writable string and
        // afterwards holds the folder's real path.
        std::string pattern = (fs::temp_directory_path() / "ombry-private-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A test that stops early may leave the folder without write permission, and its entries
        // could then not be removed.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string contents(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        return found;
    }
    static mode_t modeOf(const fs::path& file) {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        // Drops the file type bits and keeps the permissions with the set-id and sticky bits, so a
        // stray special bit fails the comparison too.
        return status.st_mode & 07777;
    }

    fs::path folder;
};

TEST_F(PrivateFileTest, ReplacesTheWholeFileWithTheModeAndLeavesNoSibling) {
    const fs::path file = folder / "settings.json";
    // Longer than the new text and given mode 0644 below, so leftover bytes or an inherited mode
    // would show.
    std::ofstream(file) << "an older and much longer text than the new one";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    struct stat written {};
    EXPECT_EQ(OmbryCommon::writePrivateFile(file, "new", {}, &written), 0);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(written.st_size, 3);
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    // The same inode means the status handed back describes the file now standing at the name, not
    // the one it replaced.
    EXPECT_EQ(written.st_ino, now.st_ino);
    EXPECT_EQ(names(), std::vector<std::string>{"settings.json"});

    // A mode of the caller's, and a new file in a folder flushed after the rename.
    const fs::path shared = folder / "shared.toml";
    EXPECT_EQ(OmbryCommon::writePrivateFile(shared, "x = 1\n", {.mode = 0644, .syncFolder = true}),
              0);
    EXPECT_EQ(contents(shared), "x = 1\n");
    EXPECT_EQ(modeOf(shared), 0644u);
}

TEST_F(PrivateFileTest, AFailedWriteKeepsTheOldFileAndRemovesItsSibling) {
    // The rename fails: a folder stands at the file's name.
    const fs::path taken = folder / "taken";
    fs::create_directory(taken);
    std::ofstream(taken / "inside") << "kept";
    // The bytes can be written to the sibling, but rename() will not put a file over a folder and
    // gives EISDIR.
    EXPECT_EQ(OmbryCommon::writePrivateFile(taken, "bytes"), EISDIR);
    EXPECT_EQ(contents(taken / "inside"), "kept");

    // The sibling cannot be made: the folder is not writable (root writes anyway).
    if (::geteuid() != 0) {
        const fs::path file = folder / "locked.json";
        std::ofstream(file) << "old";
        // Without write permission no entry can be added, yet the folder can still be searched and
        // its old file read.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        OmbryCommon::PrivateFileWriter writer(file);
        // The constructor cannot return an error, so it keeps it. write() and commit() then answer
        // with the same EACCES, and a caller may check just the last step.
        EXPECT_EQ(writer.error(), EACCES);
        EXPECT_EQ(writer.descriptor(), -1);
        EXPECT_EQ(writer.write("new"), EACCES);
        EXPECT_EQ(writer.commit(), EACCES);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(contents(file), "old");
    }
    // Directory order is unspecified, hence the sort. locked.json is expected only when the block
    // above ran, which it does not for root.
    auto left = names();
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = ::geteuid() != 0
                                                  ? std::vector<std::string>{"locked.json", "taken"}
                                                  : std::vector<std::string>{"taken"};
    EXPECT_EQ(left, expected);
}

TEST_F(PrivateFileTest, AStreamedWriterShowsItsMarkAndRemovesItsSiblingUnlessCommitted) {
    const fs::path file = folder / "model.gguf";
    {
        OmbryCommon::PrivateFileWriter writer(file, {.mark = "download-"});
        ASSERT_EQ(writer.error(), 0);
        EXPECT_EQ(writer.temporary().parent_path(), folder);
        // The sibling's name is a dot, the target's name, another dot and the mark, followed by a
        // part not fixed here.
        EXPECT_TRUE(writer.temporary().filename().string().starts_with(".model.gguf.download-"));
        EXPECT_EQ(modeOf(writer.temporary()), 0600u);
        // Writes through the raw descriptor, as code that streams into the file by itself would.
        ASSERT_EQ(::write(writer.descriptor(), "part", 4), 4);
        // Nothing stands at the final name before commit(), so a reader cannot meet a partial
        // file. Leaving the block without a commit must remove the sibling.
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_TRUE(names().empty());

    OmbryCommon::PrivateFileWriter writer(file, {.mark = "download-"});
    // Successive writes append, and commit() puts the joined text in place while the writer is
    // still alive.
    EXPECT_EQ(writer.write("whole "), 0);
    EXPECT_EQ(writer.write("file"), 0);
    EXPECT_EQ(writer.commit(), 0);
    EXPECT_EQ(contents(file), "whole file");
    EXPECT_EQ(names(), std::vector<std::string>{"model.gguf"});
}

}  // namespace
