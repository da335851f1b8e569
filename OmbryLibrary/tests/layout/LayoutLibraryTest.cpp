/*
 * Checks the folder of layout files: how names become file names, how layouts are saved, listed
 * and deleted, and how a shortcut moves between them. The fixture gives each test its own
 * temporary folder and a library that points at a subfolder not yet created. Tests go through the
 * library and then read the files directly, so both the result and the bytes on disk are checked.
 * Files that cannot be read must turn into error lines without hiding the others.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "OmbryLibrary/layout/LayoutTOML.h"
#include "OmbryLibrary/tests/layout/LayoutTestSpecs.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using namespace OmbryLibrary;
using OmbryLibrary::Testing::balancedLayout;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::workLayout;
namespace fs = std::filesystem;

namespace {

struct LayoutLibraryTest : ::testing::Test {
    // Members are initialised in this order, and each of the next two uses the one before it.
    OmbryLibrary::Testing::TemporaryFolder folder;
    fs::path layouts = folder.path / "config" / "layouts";
    LayoutLibrary library{layouts};

    // Puts a file in place without the library, for content that save would not produce.
    void write(const std::string& file, const std::string& text) {
        fs::create_directories(layouts);
        std::ofstream(layouts / file, std::ios::binary) << text;
    }
    // Keeps the order in which load lists the layouts, which the sorting checks rely on.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& entry : library.load().entries) out.push_back(entry.spec.name);
        return out;
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        // The mask drops the file type and keeps the permission bits. If stat fails, the zeroed
        // struct gives 0, which matches no expected mode.
        return status.st_mode & 07777;
    }
};

// A small readable layout: one pane at the root, whose path is empty.
const std::string valid = "name = \"ok\"\n[[pane]]\npath = \"\"\nid = \"a\"\n";

}  // namespace

TEST(LayoutLibraryFileNameTest, NamesBecomeSafeFileNames) {
    // Separators, line breaks and NUL become dashes, with CR LF counted as one; outer blanks and
    // leading dots go, and an empty result becomes "Layout". The limit is 80 characters as a
    // reader sees them: 79 n plus e with its combining accent make 80, so the accent stays and the
    // x is cut. The NUL case passes its length because a C string would end there.
    const std::pair<std::string, std::string> cases[] = {
        {"  Work: main/dev ", "Work- main-dev.toml"},
        {"...", "Layout.toml"},
        {"", "Layout.toml"},
        {".hidden", "hidden.toml"},
        {"a\\b\nc\r\nd\u2028e", "a-b-c-d-e.toml"},
        {std::string("nul\0x", 5), "nul-x.toml"},
        {"\t\u00A0 spaced \t", "spaced.toml"},
        {std::string(100, 'n'), std::string(80, 'n') + ".toml"},
        {std::string(79, 'n') + "e\u0301x", std::string(79, 'n') + "e\u0301.toml"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(LayoutLibrary::fileName(name), file) << name;
}

TEST_F(LayoutLibraryTest, MissingFolderListsNothing) {
    const auto result = library.load();
    EXPECT_TRUE(result.entries.empty());
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(library.layout(1));
}

TEST_F(LayoutLibraryTest, SaveCreatesPrivateFilesAndListsByNameWithDigitsByValue) {
    // Saved out of order on purpose. Byte order would put "Layout 10" before "layout 9" for its
    // capital L, and ignoring case alone would still put 1 before 9, so digits must be compared as
    // numbers.
    for (const char* name : {"Layout 10", "layout 9", "Alpha"})
        library.save(balancedLayout(name, 2));
    EXPECT_EQ(modeOf(layouts), 0700u);
    EXPECT_EQ(modeOf(layouts / "Alpha.toml"), 0600u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "layout 9", "Layout 10"}));
    const auto result = library.load();
    EXPECT_EQ(result.entries[0].url, layouts / "Alpha.toml");
    EXPECT_EQ(result.entries[0].spec, balancedLayout("Alpha", 2));
    EXPECT_EQ(contentsOf(layouts / "Alpha.toml"), LayoutTOML::encode(balancedLayout("Alpha", 2)));
    library.deleteLayout("Alpha");
    EXPECT_EQ(names(), (std::vector<std::string>{"layout 9", "Layout 10"}));
    // The file is already gone, and a second delete reports that instead of passing silently.
    EXPECT_THROW(library.deleteLayout("Alpha"), std::system_error);
}

TEST_F(LayoutLibraryTest, AShortcutStaysOnTheLayoutSavedLast) {
    library.save(balancedLayout("A", 2, 3));
    library.save(balancedLayout("C", 2, 4));
    library.save(balancedLayout("B", 2, 3));
    // Saving B with shortcut 3 rewrites A's file without the key, so the change is on disk and not
    // just in the lookup.
    EXPECT_EQ(contentsOf(layouts / "A.toml").find("shortcut"), std::string::npos);
    EXPECT_EQ(library.layout(3)->name, "B");
    EXPECT_EQ(library.layout(4)->name, "C");
    const std::string before = contentsOf(layouts / "C.toml");
    library.save(balancedLayout("B", 4, 3));  // the same name again: nobody else had 3
    // C holds shortcut 4 and has no part in the change, so its file must stay the same byte for
    // byte.
    EXPECT_EQ(contentsOf(layouts / "C.toml"), before);
    EXPECT_EQ(library.layout(3)->panes().size(), 4u);
}

TEST_F(LayoutLibraryTest, AFailedSaveLeavesTheOtherShortcutsAlone) {
    library.save(balancedLayout("A", 2, 3));
    // A directory with something in it cannot be replaced by a file, so the save fails at its last
    // step.
    fs::create_directories(layouts / "B.toml" / "occupied");  // the new file cannot replace it
    EXPECT_THROW(library.save(balancedLayout("B", 2, 3)), std::system_error);
    // A keeps shortcut 3, which requires that others lose it after the new file is in place, not
    // before.
    EXPECT_EQ(library.layout(3)->name, "A");
    // No temporary file may stay behind. Searching backwards from position 0 finds the text just
    // at the start of the name, so npos means no such prefix.
    for (const auto& item : fs::directory_iterator(layouts))
        EXPECT_EQ(item.path().filename().string().rfind(".B.toml", 0), std::string::npos);
}

TEST_F(LayoutLibraryTest, ARatioTooCloseToAnEdgeIsSavedAndReopened) {
    auto spec = balancedLayout("Edge", 2);
    // Rounded to four decimals this ratio would be 0, which the reader refuses. It is written as
    // 0.0001 instead, so the layout can be opened again.
    spec.root = Testing::PaneShape::split(LayoutAxis::horizontal, 0.00001, spec.root.first(),
                                          spec.root.second());
    library.save(spec);
    const auto result = library.load();
    ASSERT_EQ(result.entries.size(), 1u) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_EQ(result.entries[0].spec.root.ratio(), 0.0001);
}

TEST_F(LayoutLibraryTest, BadFilesGiveOneLineEachAndLeaveTheRestAlone) {
    write("good.toml", valid);
    // The extension is matched with its case, so this file gives neither an entry nor an error.
    write("notes.TOML", "garbage");
    write("x.toml", "name = [");
    // The padding is a TOML comment, so size is the sole reason to refuse the file.
    write("big.toml", valid + "#" + std::string(LayoutTOML::maximumFileSize, 'x'));
    // Bytes that are not UTF-8 are replaced by U+FFFD and the layout is still listed.
    write("bad-utf8.toml", "name = \"a\xff\"\n[[pane]]\npath = \"\"\nid = \"\xc3\"\n");
    std::string deep = "name = \"deep\"\n";
    // Makes 17 nested splits, one more than allowed. Each has a pane as its second child and the
    // last pane closes the chain, so the tree is complete and depth is what fails.
    for (int i = 0; i < 17; ++i)
        deep += "[[split]]\npath = \"" + std::string(i, '0') +
                "\"\naxis = \"vertical\"\nratio = 0.5\n[[pane]]\npath = \"" + std::string(i, '0') +
                "1\"\n";
    write("deep.toml", deep + "[[pane]]\npath = \"" + std::string(17, '0') + "\"\n");
    ASSERT_EQ(::mkfifo((layouts / "fifo.toml").c_str(), 0600), 0);
    fs::create_symlink("loop-b.toml", layouts / "loop-a.toml");
    fs::create_symlink("loop-a.toml", layouts / "loop-b.toml");
    const std::string goodBefore = contentsOf(layouts / "good.toml");

    const auto started = std::chrono::steady_clock::now();
    const auto result = library.load();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));  // no FIFO wait

    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].spec.name, "a\uFFFD");
    EXPECT_EQ(result.entries[1].spec.name, "ok");
    // A set, because the order in which a folder lists its files is not fixed.
    std::set<std::string> errors(result.errors.begin(), result.errors.end());
    EXPECT_EQ(errors, (std::set<std::string>{
                          "x.toml: The layout file is not valid: unreadable TOML.",
                          "big.toml: The layout file is larger than 64 KB.",
                          "deep.toml: The layout file is not valid: too deep.",
                          "fifo.toml: The layout file is not a regular file.",
                          "loop-a.toml: Too many levels of symbolic links",
                          "loop-b.toml: Too many levels of symbolic links",
                      }));
    // Loading must not rewrite files, whether they can be read or not.
    EXPECT_EQ(contentsOf(layouts / "good.toml"), goodBefore);
    EXPECT_EQ(contentsOf(layouts / "x.toml"), "name = [");
}
