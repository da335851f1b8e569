/*
 * Opens and saves small files in a temporary folder and checks the basic promises of
 * EditorDocument. The encoding is detected or requested on opening and used again on saving, and
 * what is not a text file of acceptable size is refused. A path with no file gives a new document
 * that the first save creates. A save goes through only while the file is still the one that was
 * opened, with the same bytes, so several tests alter the file between the two calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::EditorDocument;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Encoding = EditorDocument::Encoding;
using Case = EditorDocument::Failure::Case;
namespace fs = std::filesystem;

namespace {

// Drops the opened document and returns only the failure's case, or nullopt on success. The limit
// is a parameter so that its edge can be tested with small files.
std::optional<Case> openFailure(const fs::path& path,
                                std::optional<Encoding> encoding = std::nullopt,
                                std::size_t limit = EditorDocument::maximumBytes) {
    try {
        EditorDocument::open(path, encoding, limit);
        return std::nullopt;
    } catch (const EditorDocument::Failure& failure) {
        return failure.failureCase();
    }
}

}  // namespace

TEST(EditorDocumentTest, DetectsEncodingsAndSavesInThem) {
    TemporaryFolder folder;
    struct Row {
        std::string bytes;
        Encoding encoding;
        std::string text;
    };
    // The UTF-16 LE row holds a surrogate pair: the units D83D and DE00 combine to U+1F600, which
    // is F0 9F 98 80 in UTF-8. The marks do not appear in the text, yet saving has to bring them
    // back.
    const Row rows[] = {
        {"caf\xC3\xA9\n", Encoding::utf8, "caf\xC3\xA9\n"},
        {"\xEF\xBB\xBF"
         "a",
         Encoding::utf8BOM, "a"},
        {std::string("\xFF\xFE"
                     "a\0\x3D\xD8\x00\xDE",
                     8),
         Encoding::utf16LE, "a\xF0\x9F\x98\x80"},
        {std::string("\xFE\xFF\0a", 4), Encoding::utf16BE, "a"},
    };
    for (const auto& row : rows) {
        const auto file = folder.path / "file.txt";
        writeFile(file, row.bytes);
        auto document = EditorDocument::open(file);
        EXPECT_EQ(document.encoding(), row.encoding);
        EXPECT_EQ(document.text(), row.text);
        document.save(row.text);
        EXPECT_EQ(contentsOf(file), row.bytes);
    }
    const auto latin = folder.path / "latin.txt";
    writeFile(latin, "caf\xE9");
    // 0xE9 opens a three-byte UTF-8 sequence that never continues, and detection does not fall
    // back to Latin-1 by itself.
    EXPECT_EQ(openFailure(latin), Case::unsupportedEncoding);
    auto document = EditorDocument::open(latin, Encoding::latin1);
    // The text is UTF-8 whatever the file's encoding, so the single byte E9 becomes C3 A9.
    EXPECT_EQ(document.text(), "caf\xC3\xA9");
    EXPECT_THROW(document.save("\xE2\x82\xAC"),
                 EditorDocument::Failure);  // the euro sign is not Latin-1
    EXPECT_EQ(contentsOf(latin), "caf\xE9");
}

TEST(EditorDocumentTest, RefusesWhatIsNotATextFile) {
    TemporaryFolder folder;
    const auto file = folder.path / "f";
    writeFile(file, std::string("a\0b", 3));
    EXPECT_EQ(openFailure(file), Case::binary);
    writeFile(file, std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_EQ(openFailure(file, std::nullopt, 100), std::nullopt);
    EXPECT_EQ(openFailure(file, std::nullopt, 99), Case::tooLarge);
    EXPECT_EQ(openFailure(folder.path), Case::notRegular);
    fs::create_symlink(file, folder.path / "link");
    // A link is followed to its file; a dangling one is not a regular file.
    EXPECT_EQ(openFailure(folder.path / "link"), std::nullopt);
    // Unlike a plain missing path, a link to nowhere does not open as a new document.
    fs::create_symlink(folder.path / "gone", folder.path / "dangling");
    EXPECT_EQ(openFailure(folder.path / "dangling"), Case::notRegular);
    EXPECT_EQ(openFailure(folder.path / "missing" / "f"), Case::io);
    // /dev/zero never ends: it is refused before any read.
    EXPECT_EQ(openFailure("/dev/zero"), Case::notRegular);
}

TEST(EditorDocumentTest, NewDocumentCreatesAPrivateFile) {
    TemporaryFolder folder;
    const auto file = folder.path / "new.txt";
    // Opening a missing file succeeds; the file appears with the first save.
    auto document = EditorDocument::open(file);
    EXPECT_TRUE(document.isNew());
    document.save("hello\n");
    EXPECT_FALSE(document.isNew());
    struct stat info {};
    ::stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // This save rewrites an existing file and must accept the one that the first save made as
    // unchanged.
    document.save("again\n");
    EXPECT_EQ(contentsOf(file), "again\n");
}

TEST(EditorDocumentTest, ChangedFilesAreNotOverwritten) {
    TemporaryFolder folder;
    const auto file = folder.path / "f.txt";
    writeFile(file, "one\n");
    auto sameInode = EditorDocument::open(file);
    // "one" and "two" have the same length, so the file size gives no hint of the change.
    writeFile(file, "two\n");  // same inode, other bytes
    EXPECT_THROW(sameInode.save("mine\n"), EditorDocument::Failure);
    EXPECT_EQ(contentsOf(file), "two\n");

    auto replaced = EditorDocument::open(file);
    // Both files exist at once before the rename, so their inodes are certain to differ.
    writeFile(folder.path / "other", "two\n");
    fs::rename(folder.path / "other", file);  // same bytes, other inode
    EXPECT_THROW(replaced.save("mine\n"), EditorDocument::Failure);
    EXPECT_EQ(contentsOf(file), "two\n");

    auto vanished = EditorDocument::open(file);
    fs::remove(file);
    EXPECT_THROW(vanished.save("mine\n"), EditorDocument::Failure);
    // A save must not bring back a file that someone deleted after it was opened.
    EXPECT_FALSE(fs::exists(file));
    // The folder is empty, so the refused save left no recovery copy behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 0);
}
