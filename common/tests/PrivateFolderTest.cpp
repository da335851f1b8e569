/*
 * Tests making, judging and opening folders that their owner alone can reach. makePrivateFolders()
 * creates missing levels and leaves existing ones as they are, so its success does not say that a
 * folder is private; isPrivateFolder() answers that separately. openPrivateFolder() joins both for
 * one name below a parent and yields a descriptor or nothing. Every test works below its own
 * temporary root, with modes set explicitly where the umask could change them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat(), so a link would be reported with its own mode and not its target's.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ombry-private-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
};

TEST_F(PrivateFolderTest, MakesEveryMissingFolder0700WhateverTheUmask) {
    // A mask of 0777 strips every bit from a mode given to mkdir(), leaving 0 where 0700 was asked
    // for. The right result therefore takes more than passing 0700, and without it the next level
    // could not be made by an ordinary user.
    for (const mode_t mask : {mode_t(022), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        const fs::path folder = root / std::to_string(mask) / "a" / "b";
        // The umask belongs to the whole process, so it is put back before the assertion that may
        // leave the test.
        const mode_t previous = ::umask(mask);
        const int error = OmbryCommon::makePrivateFolders(folder);
        ::umask(previous);
        ASSERT_EQ(error, 0);
        for (const fs::path& made :
             {folder.parent_path().parent_path(), folder.parent_path(), folder})
            EXPECT_EQ(modeOf(made), 0700u) << made;
        EXPECT_TRUE(OmbryCommon::isPrivateFolder(folder));
    }
}

TEST_F(PrivateFolderTest, LeavesFoldersAlreadyThereAsTheyAre) {
    const fs::path open = root / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    // mkdir() filters its mode through the umask; chmod() does not, so the folder surely has 0755.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(OmbryCommon::makePrivateFolders(open / "inner"), 0);
    EXPECT_EQ(modeOf(open), 0755u);
    EXPECT_EQ(modeOf(open / "inner"), 0700u);
    // Success for a folder that is already there, although the next line finds it not private:
    // callers need both calls.
    EXPECT_EQ(OmbryCommon::makePrivateFolders(open), 0);
    EXPECT_FALSE(OmbryCommon::isPrivateFolder(open));
}

TEST_F(PrivateFolderTest, SaysWhichStepFailedAndWhy) {
    const fs::path file = root / "file";
    std::ofstream(file) << "in the way";
    fs::path failedAt;
    EXPECT_EQ(OmbryCommon::makePrivateFolders(file / "below" / "deeper", &failedAt), ENOTDIR);
    // The step reported is the full path asked for, not the file higher up that blocks it.
    EXPECT_EQ(failedAt, file / "below" / "deeper");
    // A file where the folder should be is left for the caller's check.
    EXPECT_EQ(OmbryCommon::makePrivateFolders(file), 0);
}

TEST_F(PrivateFolderTest, OnlyTheOwnersClosedFolderIsPrivate) {
    // Any group or other bit makes a folder not private, even search alone: 0701 & 077 leaves 1.
    // The owner's own bits may be fewer, as 0500 shows.
    const struct {
        const char* name;
        mode_t mode;
        bool isPrivate;
    } cases[] = {{"owner-only", 0700, true},
                 {"owner-read", 0500, true},
                 {"group-read", 0750, false},
                 {"other-search", 0701, false},
                 {"world-open", 0777, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        EXPECT_EQ(OmbryCommon::isPrivateFolder(folder), c.isPrivate);
        ::chmod(folder.c_str(), 0700);
    }
    // Not folders themselves: a link to a private folder, a private file, nothing.
    fs::create_directory_symlink(root / "owner-only", root / "link");
    EXPECT_FALSE(OmbryCommon::isPrivateFolder(root / "link"));
    std::ofstream(root / "file") << "x";
    fs::permissions(root / "file", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(OmbryCommon::isPrivateFolder(root / "file"));
    EXPECT_FALSE(OmbryCommon::isPrivateFolder(root / "missing"));
}

TEST_F(PrivateFolderTest, AnotherUsersFolderIsNotPrivate) {
    struct stat status {};
    ASSERT_EQ(::lstat(root.c_str(), &status), 0);
    // mkdtemp() makes the root with mode 0700 for this user, so the check passes before the owner
    // is changed.
    ASSERT_TRUE(OmbryCommon::isPrivateFolder(status));
    // Edits the copied status, because giving a real folder to another user would need privileges.
    // Mode and type stay as they were, so the owner alone decides.
    status.st_uid = ::geteuid() + 1;
    EXPECT_FALSE(OmbryCommon::isPrivateFolder(status));
}

TEST_F(PrivateFolderTest, OpensAPrivateFolderMakingItWhenMissing) {
    {
        const auto made = OmbryCommon::openPrivateFolder(root, "made");
        ASSERT_TRUE(made);
        EXPECT_EQ(modeOf(root / "made"), 0700u);
        struct stat opened {
        }, named{};
        ASSERT_EQ(::fstat(made.get(), &opened), 0);
        ASSERT_EQ(::stat((root / "made").c_str(), &named), 0);
        // The descriptor and the name lead to the same inode, so what was opened is the folder now
        // at that path.
        EXPECT_EQ(opened.st_ino, named.st_ino);
    }
    // The second call finds the folder in place and must accept it, not fail because it exists.
    EXPECT_TRUE(OmbryCommon::openPrivateFolder(root, "made"));
}

TEST_F(PrivateFolderTest, RefusesAFolderOthersCanReachOrALinkInItsPlace) {
    ASSERT_EQ(::mkdir((root / "open").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((root / "open").c_str(), 0755), 0);
    EXPECT_FALSE(OmbryCommon::openPrivateFolder(root, "open"));
    ASSERT_EQ(::mkdir((root / "target").c_str(), 0700), 0);
    fs::create_directory_symlink(root / "target", root / "link");
    // The link's target is private by itself, so the refusal comes from the link.
    EXPECT_FALSE(OmbryCommon::openPrivateFolder(root, "link"));
    EXPECT_FALSE(OmbryCommon::openPrivateFolder(root / "missing", "inner"));
    // Just the last name is created; a missing parent is an error and stays missing.
    EXPECT_FALSE(fs::exists(root / "missing"));
}

}  // namespace
