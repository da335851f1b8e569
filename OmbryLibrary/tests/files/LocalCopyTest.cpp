// Copies into a local folder on real folders: keep-both names, folders with their contents,
// links kept as links, and a folder never copied into itself or a subfolder of its own (also
// when the destination is reached through a link), with nothing made or overwritten then.
#include <gtest/gtest.h>

#include "OmbryLibrary/files/LocalCopy.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

struct CopyFolders {
    CopyFolders() : root("ombry-local-copy") {
        writeFile(source / "report.pdf", "pdf");
        writeFile(source / "tree" / "inner" / "deep.txt", "deep");
        fs::create_symlink("inner/deep.txt", source / "tree" / "link");
        fs::create_directories(destination);
    }
    TemporaryFolder root;
    fs::path source = root.path / "source";
    fs::path destination = root.path / "destination";
};

TEST(LocalCopyTest, CopiesUnderKeepBothNamesWithoutOverwriting) {
    CopyFolders folders;
    writeFile(folders.destination / "report.pdf", "mine");

    EXPECT_EQ(LocalCopy::copyItem(folders.source / "report.pdf", folders.destination),
              folders.destination / "report 2.pdf");
    EXPECT_EQ(contentsOf(folders.destination / "report.pdf"), "mine");
    EXPECT_EQ(contentsOf(folders.destination / "report 2.pdf"), "pdf");

    EXPECT_EQ(LocalCopy::copyItem(folders.source / "tree", folders.destination),
              folders.destination / "tree");
    EXPECT_EQ(contentsOf(folders.destination / "tree" / "inner" / "deep.txt"), "deep");
    EXPECT_TRUE(fs::is_symlink(folders.destination / "tree" / "link"));
    EXPECT_EQ(fs::read_symlink(folders.destination / "tree" / "link"), "inner/deep.txt");

    // A second copy of the folder gets its own name; the first stays as it was.
    writeFile(folders.destination / "tree" / "inner" / "deep.txt", "changed");
    EXPECT_EQ(LocalCopy::copyItem(folders.source / "tree", folders.destination),
              folders.destination / "tree 2");
    EXPECT_EQ(contentsOf(folders.destination / "tree" / "inner" / "deep.txt"), "changed");
    EXPECT_EQ(contentsOf(folders.destination / "tree 2" / "inner" / "deep.txt"), "deep");
}

TEST(LocalCopyTest, RefusesAFolderIntoItselfOrItsSubfolders) {
    CopyFolders folders;
    fs::create_symlink(folders.source / "tree" / "inner", folders.root.path / "alias");
    const struct {
        const char* what;
        fs::path folder;
    } cases[] = {
        {"the folder itself", folders.source / "tree"},
        {"a subfolder", folders.source / "tree" / "inner"},
        {"a subfolder written with ..", folders.source / "tree" / "inner" / ".." / "inner"},
        {"a subfolder through a link", folders.root.path / "alias"},
    };
    for (const auto& entry : cases) {
        try {
            LocalCopy::copyItem(folders.source / "tree", entry.folder);
            ADD_FAILURE() << entry.what << ": copied";
        } catch (const LocalCopy::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), LocalCopy::FailureCase::intoItself) << entry.what;
            EXPECT_STREQ(failure.what(),
                         "tree cannot be copied into itself or one of its own folders.");
        }
    }
    // Nothing was made inside the source and nothing in it changed.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(folders.source))
        ++entries;
    EXPECT_EQ(entries, 5u);  // report.pdf, tree, tree/inner, tree/inner/deep.txt, tree/link
    EXPECT_EQ(contentsOf(folders.source / "tree" / "inner" / "deep.txt"), "deep");

    // A file, or a folder beside the destination, is not refused.
    EXPECT_NO_THROW(LocalCopy::copyItem(folders.source / "report.pdf", folders.source / "tree"));
    EXPECT_FALSE(LocalCopy::isInside(folders.destination, folders.source / "tree"));
    EXPECT_FALSE(LocalCopy::isInside(folders.root.path / "source-tree", folders.source));
}

TEST(LocalCopyTest, AMissingSourceFailsWithItsSystemError) {
    CopyFolders folders;
    try {
        LocalCopy::copyItem(folders.source / "absent", folders.destination);
        ADD_FAILURE() << "copied";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

}  // namespace
}  // namespace OmbryLibrary
