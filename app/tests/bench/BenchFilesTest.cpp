#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/bench/BenchInputFile.h"
#include "app/bench/BenchWorkFolder.h"

using namespace Ombry;

TEST(BenchWorkFolderTest, PrivateUnderTMPDIRAndRemovedWithoutFollowingLinks) {
    OmbryLibrary::Testing::TemporaryFolder outside("ombry-bench-test");
    const auto kept = outside.path / "kept";
    std::filesystem::create_directory(kept);
    std::ofstream(kept / "file") << "stays";
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", outside.path.c_str(), 1);
    std::filesystem::path made;
    {
        const BenchWorkFolder folder("ombry-bench-history-");
        made = folder.path();
        EXPECT_EQ(made.parent_path(), outside.path);
        EXPECT_EQ(made.filename().string().rfind("ombry-bench-history-", 0), 0u);
        EXPECT_EQ(made.filename().string().size(), std::string("ombry-bench-history-XXXXXX").size());
        struct stat status {};
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        std::filesystem::create_directory_symlink(kept, made / "link");
        std::ofstream(made / "history.sqlite") << "rows";
    }
    if (previous) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(kept / "file"));  // the link was removed, not followed
}

TEST(BenchInputFileTest, ReadsRegularFilesOnly) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-bench-test");
    std::ofstream(folder.path / "data", std::ios::binary) << std::string("a\0b", 3);
    EXPECT_EQ(BenchInputFile::readWhole((folder.path / "data").string()),
              (std::vector<std::uint8_t>{'a', 0, 'b'}));
    std::ofstream(folder.path / "empty");
    EXPECT_TRUE(BenchInputFile::readWhole((folder.path / "empty").string()).empty());
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer: the read must neither wait nor take the pipe.
    EXPECT_THROW(BenchInputFile::readWhole(fifo.string()), std::runtime_error);
    EXPECT_THROW(BenchInputFile::readWhole(folder.path.string()), std::runtime_error);
    EXPECT_THROW(BenchInputFile::readWhole((folder.path / "none").string()), std::runtime_error);
    const auto fifoAttributes = BenchInputFile::attributes(fifo.string());
    ASSERT_TRUE(fifoAttributes);
    EXPECT_FALSE(fifoAttributes->regular);
    const auto dataAttributes = BenchInputFile::attributes((folder.path / "data").string());
    ASSERT_TRUE(dataAttributes);
    EXPECT_TRUE(dataAttributes->regular);
    EXPECT_EQ(dataAttributes->size, 3);
    EXPECT_FALSE(BenchInputFile::attributes((folder.path / "none").string()));
}
