/*
 * Checks the life of a command-line draft on disk: create writes the text to a new file, read
 * brings it back after editing, and remove deletes it. Tests overwrite or replace the file between
 * these steps to stand for what an editor may leave behind. Refusals arrive as a Failure whose
 * case tells the reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "OmbryLibrary/editor/CommandLineDraftFile.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Testing::contentsOf;
using Testing::TemporaryFolder;
using Testing::writeFile;

TEST(CommandLineDraftFileTest, CreatesAPrivateFileInAPrivateFolder) {
    TemporaryFolder temporary;
    // Neither folder level exists yet, so create has to make both.
    const auto folder = temporary.path / "Ombry" / "command-drafts";
    const auto draft = CommandLineDraftFile::create("echo 'hi' | wc", folder);
    EXPECT_TRUE(
        std::regex_match(draft.url.filename().string(), std::regex("command-[0-9a-f]{8}\\.sh")));
    // A newline is added on writing and taken off by read, so the command comes back unchanged.
    EXPECT_EQ(contentsOf(draft.url), "echo 'hi' | wc\n");
    struct stat status {};
    ASSERT_EQ(::stat(draft.url.c_str(), &status), 0);
    // The wider mask also covers the setuid, setgid and sticky bits, which must be clear.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(draft.read(), "echo 'hi' | wc");
    draft.remove();
    EXPECT_FALSE(std::filesystem::exists(draft.url));
    draft.remove();  // again: nothing to do
}

TEST(CommandLineDraftFileTest, ReadRemovesOneLineTerminator) {
    TemporaryFolder temporary;
    const auto draft = CommandLineDraftFile::create("", temporary.path / "d");
    struct Case {
        std::string stored, expected;
    };
    // Only the final line ending goes, and \r\n counts as one. So "ls\n\n" keeps its first
    // newline, and a lone \r is content and stays.
    for (const auto& c : {Case{"ls\r\n", "ls"}, Case{"ls", "ls"}, Case{"ls\n\n", "ls\n"},
                          Case{"a\nb\n", "a\nb"}, Case{"ls\r", "ls\r"}, Case{"", ""}}) {
        writeFile(draft.url, c.stored);
        EXPECT_EQ(draft.read(), c.expected);
    }
}

TEST(CommandLineDraftFileTest, RefusesWhatCannotBeReadBack) {
    TemporaryFolder temporary;
    const auto draft = CommandLineDraftFile::create("x", temporary.path / "d");
    struct Case {
        std::string stored;
        CommandLineDraftFile::Failure::Case expected;
    };
    // One byte over the limit is refused, and the bytes FF FE can never occur in valid UTF-8.
    for (const auto& c :
         {Case{std::string(CommandLineDraftFile::maximumBytes + 1, 'a'),
               CommandLineDraftFile::Failure::Case::readTooLarge},
          Case{"\xff\xfe", CommandLineDraftFile::Failure::Case::inapplicableEncoding}}) {
        writeFile(draft.url, c.stored);
        try {
            draft.read();
            ADD_FAILURE() << "read";
        } catch (const CommandLineDraftFile::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected);
        }
    }
    // Exactly the maximum is accepted. There is no final newline to strip, so the size read equals
    // the size stored.
    writeFile(draft.url, std::string(CommandLineDraftFile::maximumBytes, 'a'));
    EXPECT_EQ(draft.read().size(), CommandLineDraftFile::maximumBytes);
    // A FIFO in its place is refused without waiting for a writer.
    draft.remove();
    ASSERT_EQ(::mkfifo(draft.url.c_str(), 0600), 0);
    EXPECT_THROW(draft.read(), CommandLineDraftFile::Failure);
    draft.remove();
    // A missing draft is an error for read, although remove accepts it quietly.
    EXPECT_THROW(draft.read(), CommandLineDraftFile::Failure);
}

TEST(CommandLineDraftFileTest, AnExistingFolderMustBePrivate) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "open";
    std::filesystem::create_directory(folder);
    // Set explicitly, because the mode that create_directory gives depends on the umask.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const auto link = temporary.path / "link";
    std::filesystem::create_directory(temporary.path / "private");
    std::filesystem::permissions(temporary.path / "private", std::filesystem::perms(0700));
    // The link points to a folder with mode 0700, so it is refused for being a link and not for
    // its target's permissions.
    std::filesystem::create_directory_symlink(temporary.path / "private", link);
    for (const auto& unsafe : {folder, link}) {
        try {
            CommandLineDraftFile::create("secret", unsafe);
            ADD_FAILURE() << unsafe;
        } catch (const CommandLineDraftFile::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), CommandLineDraftFile::Failure::Case::unsafeFolder);
        }
    }
    // Refusal must come before anything is written, so neither the open folder nor the link's
    // target may hold a draft.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path / "private"));
}

}  // namespace
}  // namespace OmbryLibrary
