/*
 * Tests a command text handed to an external editor through a private temporary file, and the
 * watch that notices when the editor saves. ExternalCommandFile creates a folder and a file, reads
 * the file back with checks on its kind, links, size, encoding and folder, and removes both.
 * Editors may write in place or rename a new file over the old one, so both ways must be readable.
 * The checks go by the identity of the folder and not just its path, which is why several tests
 * swap it for another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "OmbryLibrary/editor/CommandFolderWatch.h"
#include "OmbryLibrary/editor/ExternalCommandFile.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Case = ExternalCommandFile::FailureCase;
using Testing::TemporaryFolder;
using Testing::writeFile;

// The last return only satisfies the compiler's need for a value. A read that succeeds has already
// failed the test, even where io is the expected case.
Case failureOfRead(const ExternalCommandFile& file) {
    try {
        file.read();
    } catch (const ExternalCommandFile::Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "read succeeded";
    return Case::io;
}

TEST(ExternalCommandFileTest, WritesAPrivateFileAndReadsItBack) {
    TemporaryFolder temporary;
    ExternalCommandFile file("git log --oneline\n", temporary.path);
    // regex_match needs the whole name to fit, so the random part is exactly 12 letters or digits.
    EXPECT_TRUE(std::regex_match(file.directoryURL().filename().string(),
                                 std::regex("ombry-command-[A-Za-z0-9]{12}")));
    EXPECT_EQ(file.fileURL(), file.directoryURL() / "command.sh");
    struct stat status {};
    ASSERT_EQ(::stat(file.directoryURL().c_str(), &status), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(file.fileURL().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(file.read(), "git log --oneline\n");
}

TEST(ExternalCommandFileTest, SizeLimitInBothDirections) {
    TemporaryFolder temporary;
    const std::string largest(ExternalCommandFile::maximumBytes, 'x');
    ExternalCommandFile file(largest, temporary.path);
    EXPECT_EQ(file.read(), largest);
    try {
        // The parent folder does not exist, so getting tooLarge and not io shows that the size is
        // checked before anything is created on disk.
        ExternalCommandFile tooLarge(largest + "x", temporary.path / "nowhere");
        ADD_FAILURE() << "made";
    } catch (const ExternalCommandFile::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::tooLarge);
        EXPECT_STREQ(failure.what(),
                     "The external command exceeds the 64 KiB limit. Your editor text has been "
                     "kept.");
    }
    // The limit applies again when reading, since the editor can make the file grow by any amount.
    std::ofstream(file.fileURL(), std::ios::app) << "y";
    EXPECT_EQ(failureOfRead(file), Case::tooLarge);
}

TEST(ExternalCommandFileTest, ARenameOverSaveIsReadNormally) {
    TemporaryFolder temporary;
    ExternalCommandFile file("echo one", temporary.path);
    // The new file has another inode, so reading has to open the path afresh and not use a
    // descriptor from the time of creation.
    const auto replacement = file.directoryURL() / "command.sh.new";
    writeFile(replacement, "echo two\n");
    std::filesystem::permissions(replacement, std::filesystem::perms(0600));
    std::filesystem::rename(replacement, file.fileURL());
    EXPECT_EQ(file.read(), "echo two\n");
}

TEST(ExternalCommandFileTest, VimWritingANewFileIsReadNormally) {
    if (::access("/usr/bin/vim", X_OK) != 0) GTEST_SKIP() << "vim is not installed";
    TemporaryFolder temporary;
    ExternalCommandFile file("echo one", temporary.path);
    struct stat before {};
    ASSERT_EQ(::stat(file.fileURL().c_str(), &before), 0);
    // With backupcopy=no vim moves the old file aside and writes a new one. An empty backupskip is
    // needed because its default covers temporary folders and would turn this off. The other
    // options keep out the user's settings, the viminfo file and the swap file.
    Testing::ChildProcess vim({"/usr/bin/vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "-c",
                               "set backupcopy=no writebackup backupskip=", "-c", "s/one/two/",
                               "-c", "wq", file.fileURL().string()});
    int status = -1;
    ASSERT_EQ(::waitpid(vim.pid(), &status, 0), vim.pid());
    vim.forget();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat after {};
    ASSERT_EQ(::stat(file.fileURL().c_str(), &after), 0);
    // Without this check the test could pass on a plain save in place and prove nothing about a
    // new file. The old inode is still in use by the backup while the new file is created, so the
    // numbers differ.
    EXPECT_NE(before.st_ino, after.st_ino) << "vim wrote in place";
    EXPECT_EQ(file.read(), "echo two\n");
}

TEST(ExternalCommandFileTest, LinksAndSpecialFilesAreUnsafe) {
    TemporaryFolder temporary;
    ExternalCommandFile file("x", temporary.path);
    const auto other = temporary.path / "other";
    writeFile(other, "y");
    ::link(file.fileURL().c_str(), (temporary.path / "hard").c_str());
    // The hard link raises the link count to 2, although the content is unchanged.
    EXPECT_EQ(failureOfRead(file), Case::unsafeFile);
    // The exception comes from evaluating the argument, so close is not reached. The call is there
    // to release the descriptor if one is returned after all.
    EXPECT_THROW(::close(file.openForEvents()), ExternalCommandFile::Failure);
    std::filesystem::remove(file.fileURL());
    std::filesystem::create_symlink(other, file.fileURL());
    EXPECT_EQ(failureOfRead(file), Case::unsafeFile);
    std::filesystem::remove(file.fileURL());
    ASSERT_EQ(::mkfifo(file.fileURL().c_str(), 0600), 0);
    EXPECT_EQ(failureOfRead(file), Case::unsafeFile);  // and without waiting for a writer
    std::filesystem::remove(file.fileURL());
    // Making a device node needs root, so this part runs only then. On Linux the numbers 1 and 3
    // are /dev/null.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(file.fileURL().c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        EXPECT_EQ(failureOfRead(file), Case::unsafeFile);
        std::filesystem::remove(file.fileURL());
    }
    // With nothing at the path the failure is io, which keeps a missing file apart from one of the
    // wrong kind.
    EXPECT_EQ(failureOfRead(file), Case::io);
}

TEST(ExternalCommandFileTest, AppendingDuringAReadIsAChange) {
    TemporaryFolder temporary;
    // With three chunks, two are still unread when the observer appends after the first.
    ExternalCommandFile file(std::string(3 * ExternalCommandFile::readChunkBytes, 'a'),
                             temporary.path);
    const auto path = file.fileURL();
    // The hook is shared by all reads in the process. It is reset right after the one read it is
    // meant for, so later reads and tests run without it.
    ExternalCommandFile::readObserver() = [path](std::size_t read) {
        if (read == ExternalCommandFile::readChunkBytes) std::ofstream(path, std::ios::app) << "b";
    };
    const Case failure = failureOfRead(file);
    ExternalCommandFile::readObserver() = nullptr;
    EXPECT_EQ(failure, Case::changed);
    // The next read succeeds, so a change is not remembered. The length of three chunks plus one
    // shows that the observer appended exactly once.
    EXPECT_EQ(file.read().size(), 3 * ExternalCommandFile::readChunkBytes + 1);
}

TEST(ExternalCommandFileTest, AnOpenedFolderIsAChange) {
    TemporaryFolder temporary;
    ExternalCommandFile file("x", temporary.path);
    // Only the folder's mode changes, and the file in it stays private. Putting the mode back
    // makes the file readable again.
    std::filesystem::permissions(file.directoryURL(), std::filesystem::perms(0755));
    EXPECT_EQ(failureOfRead(file), Case::changed);
    std::filesystem::permissions(file.directoryURL(), std::filesystem::perms(0700));
    EXPECT_EQ(file.read(), "x");
}

TEST(ExternalCommandFileTest, NulAndUTF16AreNotText) {
    TemporaryFolder temporary;
    ExternalCommandFile file("x", temporary.path);
    // The lengths are given because the literals contain NUL bytes. The second is "ls" in UTF-16LE
    // with its byte order mark, and the third is a lead byte without the byte that must follow it.
    for (const std::string& bytes :
         {std::string("ls\0-l", 5), std::string("\xff\xfel\0s\0", 6), std::string("\xc3")}) {
        writeFile(file.fileURL(), bytes);
        EXPECT_EQ(failureOfRead(file), Case::invalidUTF8);
    }
}

TEST(ExternalCommandFileTest, RemoveLeavesAReplacedFolderAlone) {
    TemporaryFolder temporary;
    {
        ExternalCommandFile file("x", temporary.path);
        // A folder that is already gone counts as removed, so neither this call nor the one after
        // a successful removal may throw.
        std::filesystem::remove_all(file.directoryURL());
        EXPECT_NO_THROW(file.remove());
    }
    ExternalCommandFile file("x", temporary.path);
    const auto folder = file.directoryURL();
    // The path now leads to a different folder with somebody else's file in it. A removal that
    // went by the path alone would delete that file.
    std::filesystem::rename(folder, temporary.path / "moved");
    std::filesystem::create_directory(folder);
    writeFile(folder / "keep", "k");
    try {
        file.remove();
        ADD_FAILURE() << "removed";
    } catch (const ExternalCommandFile::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::cleanup);
        EXPECT_EQ(std::string(failure.what()), "Temporary editor files remain in " +
                                                   folder.string() +
                                                   ". Remove them when you no longer need them.");
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "keep"));
    // Reading checks the folder's identity as well, and reports the change before the absence of
    // the command file.
    EXPECT_EQ(failureOfRead(file), Case::changed);
}

TEST(ExternalCommandFileTest, RemoveDeletesFileAndFolderAndMayRepeat) {
    TemporaryFolder temporary;
    ExternalCommandFile file("x", temporary.path);
    // The descriptor belongs to the caller, who has to close it.
    const int watch = file.watchDescriptor();
    EXPECT_GE(watch, 0);
    ::close(watch);
    file.remove();
    EXPECT_FALSE(std::filesystem::exists(file.directoryURL()));
    EXPECT_NO_THROW(file.remove());
}

TEST(ExternalCommandFileTest, IOFailureText) {
    EXPECT_STREQ(ExternalCommandFile::Failure::io(13).what(),
                 "The external command could not be read or written (errno 13). Your editor text "
                 "has been kept.");
    TemporaryFolder temporary;
    // The parent folder has to exist already, as the constructor does not create it.
    EXPECT_THROW(ExternalCommandFile("x", temporary.path / "missing"),
                 ExternalCommandFile::Failure);
}

TEST(CommandFolderWatchTest, FollowsSavesAndNoticesAReplacedFolder) {
    TemporaryFolder temporary;
    ExternalCommandFile file("x", temporary.path);
    CommandFolderWatch watch(file);
    // Creating the file happened before the watch began, so it must not be reported as a change.
    EXPECT_EQ(watch.drain(), CommandFolderWatch::Change::none);
    const auto replacement = file.directoryURL() / ".command.sh.swp";
    writeFile(replacement, "y");
    std::filesystem::permissions(replacement, std::filesystem::perms(0600));
    std::filesystem::rename(replacement, file.fileURL());
    // Writing, changing the mode and renaming cause several events, and one drain sums them up as
    // a single change.
    EXPECT_EQ(watch.drain(), CommandFolderWatch::Change::file);
    EXPECT_EQ(file.read(), "y");
    // The rename has put a new inode at the path. This append is seen only if the watch has moved
    // on to the new file.
    std::ofstream(file.fileURL(), std::ios::app) << "z";
    EXPECT_EQ(watch.drain(), CommandFolderWatch::Change::file);
    // The call before took in all pending events, so nothing is left to report.
    EXPECT_EQ(watch.drain(), CommandFolderWatch::Change::none);
    std::filesystem::rename(file.directoryURL(), temporary.path / "moved");
    std::filesystem::create_directory(file.directoryURL());
    EXPECT_EQ(watch.drain(), CommandFolderWatch::Change::folderReplaced);
    // The original folder goes back to its path before the file object is destroyed, so its
    // cleanup meets the folder it made.
    std::filesystem::remove(file.directoryURL());
    std::filesystem::rename(temporary.path / "moved", file.directoryURL());
}

}  // namespace
}  // namespace OmbryLibrary
