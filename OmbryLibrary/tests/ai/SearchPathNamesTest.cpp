// The names Fix Last Command's rules search, read from real folders: the PATH limits, relative
// and unreadable pieces, and the sub-folders of a folder (links to folders included).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/ai/SearchPathNames.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;

class SearchPathNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "search-path-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path folderWith(const std::string& name, const std::vector<std::string>& files) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        for (const auto& file : files) std::ofstream(folder / file) << "x";
        return folder;
    }

    fs::path root;
};

TEST_F(SearchPathNamesTest, ReadsOnlyTheFirstFoldersOfThePath) {
    std::string path;
    for (std::size_t i = 0; i < 40; ++i) {
        const auto folder = folderWith("bin" + std::to_string(i), {"tool" + std::to_string(i)});
        // A relative piece uses up the fifth place.
        path += (i == 4 ? std::string("relative") : folder.string()) + "::";
    }
    const auto names = commandNames(path);
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(names.contains("tool" + std::to_string(i)), i < maximumPathFolders && i != 4)
            << i;
}

TEST_F(SearchPathNamesTest, KeepsAtMostTheNameLimitAndSkipsUnreadableFolders) {
    const fs::path big = root / "big";
    fs::create_directories(big);
    for (std::size_t i = 0; i < maximumCommandNames + 50; ++i)
        std::ofstream(big / ("n" + std::to_string(i)));
    const auto small = folderWith("small", {"after"});
    const auto names =
        commandNames((root / "missing").string() + ":" + big.string() + ":" + small.string());
    EXPECT_EQ(names.size(), maximumCommandNames);
    EXPECT_FALSE(names.contains("after"));
}

TEST_F(SearchPathNamesTest, AbsentPathUsesTheDefaultFolders) {
    EXPECT_TRUE(commandNames(std::nullopt).contains("sh"));
    EXPECT_TRUE(commandNames("").empty());
}

TEST_F(SearchPathNamesTest, DirectoryNamesKeepsFoldersAndLinksToFolders) {
    const auto base = folderWith("work", {"file.txt"});
    fs::create_directories(base / "src");
    fs::create_directories(base / "my dir" / "inner");
    fs::create_directory_symlink(base / "src", base / "link");
    fs::create_symlink(base / "file.txt", base / "filelink");
    auto names = directoryNames(".", base.string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "my dir", "src"}));
    EXPECT_EQ(directoryNames("my dir", base.string()), std::vector<std::string>{"inner"});
    EXPECT_EQ(directoryNames((base / "my dir").string(), "/nowhere"),
              std::vector<std::string>{"inner"});
    EXPECT_TRUE(directoryNames("absent", base.string()).empty());
}

}  // namespace
}  // namespace OmbryLibrary
